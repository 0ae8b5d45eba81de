/*
 * Gives run-time access to the key constants: the whole list, an effect ID joined from two parts,
 * and a matrix row's key by number. The list and the row table repeat names declared in the
 * header, so a new key has to be entered here by hand as well.
 */
#include "core/ParameterIDs.h"

namespace ParameterIDs
{

const juce::StringArray& allKeys()
{
    // Built on the first call, which C++ makes safe when several threads arrive together, and
    // shared by reference afterwards. The order matches the declarations, and the entry count has
    // to equal numKeys. Inside this namespace exp means the key, not the maths function.
    static const juce::StringArray keys {
        uiRatio, upage, all, bank, exp, pres,
        sampLoc, samNa, o1On, o1Mor, o1Vo, o1De,
        o1Sp, osRt, osPit, o1Pa, o1Le, o1In,
        o1Ph, o1Fm, o1Tab, o1Ew, o1Ed, o1Oar,
        o1Dar, o1Par, o1War, o1Pnar, o1Lar, o2On,
        o2Mor, o2Vo, o2De, o2Sp, o2Rt, o2pit,
        o2Mamt, o2MTy, o2Pa, o2Le, o2In, o2Ph,
        o2Fm, o2Tab, o2Ew, o2Ed, o2Oar, o2Dar,
        o2Par, o2War, o2Pnar, o2Lar, suLe, suDr,
        suOc, suOn, suWa, subFm, noOn, noCol,
        noLe, noFm, smLp, smCol, smKey, smPt,
        smRt, smGlowmere, smStar, smRan, envAtt, envDec,
        envSus, envRel, maEn, e1At, e2At, e1De,
        e2De, e1Su, e2Su, e1Re, e2Re, adEn1,
        adEn2, mEn1, mEn2, mEn3, mEn4, m1Trig,
        m2Trig, m3Trig, l1Sp, l2Sp, l3Sp, l4Sp,
        l1Ga, l2Ga, l3Ga, l4Ga, l1Fr, l2Fr,
        l3Fr, l4Fr, l1Re, l2Re, l3Re, l4Re,
        l1Bi, l2Bi, l3Bi, l4Bi, l1Ph, l2Ph,
        l3Ph, l4Ph, l1Sm, l2Sm, l3Sm, l4Sm,
        l1Os, l2Os, l3Os, l4Os, l1Oc, l2Oc,
        l3Oc, l4Oc, l1Wa, l2Wa, l3Wa, l4Wa,
        l1Edit, l2Edit, l3Edit, l4Edit, l1WEdit, l2WEdit,
        l3WEdit, l4WEdit, l1, l2, l3, l4,
        exp1S, exp2S, exp3S, exp4S, exp5S, exp6S,
        exp7S, exp8S, ex1Sh, ex2Sh, ex3Sh, ex4Sh,
        ex5Sh, ex6Sh, ex7Sh, ex8Sh, e1, e2,
        e3, e4, e5, e6, e7, e8,
        cut, fDr, fRes, fTra, fTyp, fSl,
        fAtt, fHol, fDecay, fSus, fRel, fEAm,
        fIn, cut2, fDr2, fRes2, fTra2, fTyp2,
        fSl2, f2Att, f2Hol, f2Decay, f2Sus, f2Rel,
        f2EAm, f2In, mac1, mac2, mac3, m1Na,
        m2Na, m3Na, vol, nuVo, mDr, porta,
        mWheel, pWheel, pMax, gAlw, moPo, leg,
        vel, velC, mPit, mLevel, spa1, spa2,
        spa3, spa4, spa5, spa6, spa7, spa8,
        sqOn, sqSp, sqSt, sqArp, sqSw, r1Am,
        r2Am, r3Am, r4Am, r5Am, r6Am, r7Am,
        r8Am, r9Am, r10Am, r11Am, r12Am, r13Am,
        r14Am, r15Am, r16Am, r17Am, r18Am, r19Am,
        r20Am, r21Am, r22Am, r23Am, r24Am, r25Am,
        r26Am, r27Am, r28Am, r29Am, r30Am, r31Am,
        r32Am, r33Am, r34Am, r35Am, r36Am, r37Am,
        r38Am, r39Am, r40Am, r41Am, r42Am, r43Am,
        r44Am, r45Am, r46Am, r47Am, r48Am, efRa,
        efRa2, eRr, eRr2, reOn, coOn, phOn,
        chOn, dOff, panOff, trGOff, eqOff, mDisOff,
        verbPreDelay, verbSize, verbWidth, verbMix, verbDamp, verbHighcut,
        verbAlgo, verbMod, vIRNa, vIRLo, canadig, cknee,
        cingain, cmagain, cthres, cratio, catta, crele,
        clooah, csatu, crat, cdep, cpre, cmix,
        phsp, phdp, phfb, dSyn, dPing, dSpeed,
        dFeed, dMix, dDamp, pnSp, pnDEp, trGsp,
        trGsmo, trGste, trGarr, eqB1G, eqB1F, eqB1BW,
        eqB1Ty, eqB2G, eqB2F, eqB2BW, eqB2Ty, eqB3G,
        eqB3F, eqB3BW, eqB3Ty, eqB4G, eqB4F, eqB4BW,
        eqB4Ty, disTy, disAmt, disDW
    };
    return keys;
}

// The rack ID comes first and nothing separates the parts; swapping the arguments' texts gives a
// name that matches no effect ID.
juce::String effectId (const juce::String& rackId, const char* suffix)
{
    return rackId + suffix;
}

const char* matrixAmountId (int rowNumber)
{
    // Rows count from 1, so row 48 reads amounts[47]. With the size fixed at 48, a surplus name
    // fails to compile, but a forgotten one would leave a null pointer at the end.
    static const char* const amounts[48] = {
        r1Am, r2Am, r3Am, r4Am, r5Am, r6Am, r7Am, r8Am,
        r9Am, r10Am, r11Am, r12Am, r13Am, r14Am, r15Am, r16Am,
        r17Am, r18Am, r19Am, r20Am, r21Am, r22Am, r23Am, r24Am,
        r25Am, r26Am, r27Am, r28Am, r29Am, r30Am, r31Am, r32Am,
        r33Am, r34Am, r35Am, r36Am, r37Am, r38Am, r39Am, r40Am,
        r41Am, r42Am, r43Am, r44Am, r45Am, r46Am, r47Am, r48Am
    };
    // Row 0 or 49 gives an empty text rather than null, so a caller can still build a juce::String
    // from the result. The pointers refer to string literals and stay valid for the whole run.
    return rowNumber >= 1 && rowNumber <= 48 ? amounts[rowNumber - 1] : "";
}

} // namespace ParameterIDs
