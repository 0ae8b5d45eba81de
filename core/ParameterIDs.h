/*
 * Declares the fixed texts that name saved state, with functions that list them, join two of them
 * or pick one by row. Each constant's identifier is the same as its text, so the compiler's
 * refusal of a repeated identifier also keeps the texts distinct. Declaration order is the order
 * of allKeys(), so a new key needs a place here, the same place in that list and an increase of
 * numKeys. Effect suffixes stand in the list bare, and a search there for a joined effect ID finds
 * nothing. Matching has to use the whole text, case included, because several keys begin with
 * another key.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The keys by which the plug-in state finds its parameters, string values, float arrays,
    envelope shapes, wavetables, effect orders and editor properties. They are also the
    names under which everything is saved, so each text must never change: saved host
    projects and preset files depend on it, irregular spellings included.

    The keys are plain character constants, so they are valid before any static
    initialisation runs and can be read from any thread. An effect parameter's ID is its
    rack ID followed directly by an effect suffix: use effectId(). */
namespace ParameterIDs
{
// Editor properties and saved names
inline constexpr const char* uiRatio = "uiRatio";
// These constants are pointers, so == between two of them, or with another char pointer, compares
// addresses. Turn one side into a juce::String to compare the texts.
inline constexpr const char* upage = "upage";
inline constexpr const char* all = "all";
inline constexpr const char* bank = "bank";
// In code that says "using namespace ParameterIDs" and also sees the global maths function exp, a
// bare exp is ambiguous and does not compile. Write ParameterIDs::exp or std::exp. The text is
// also the beginning of exp1S to exp8S.
inline constexpr const char* exp = "exp";
inline constexpr const char* pres = "pres";
// sampLoc and samNa belong to this first group, not to the sample source group further down, so
// they are entries 6 and 7 of allKeys(), counted from 0.
inline constexpr const char* sampLoc = "sampLoc";
inline constexpr const char* samNa = "samNa";

// Oscillator A
inline constexpr const char* o1On = "o1On";
inline constexpr const char* o1Mor = "o1Mor";
inline constexpr const char* o1Vo = "o1Vo";
inline constexpr const char* o1De = "o1De";
inline constexpr const char* o1Sp = "o1Sp";
// osRt and osPit break the o1 pattern. The next group has o2Rt and o2pit in the same places, so
// code that derives one oscillator's key from the other's by exchanging 1 and 2 fails for these
// two.
inline constexpr const char* osRt = "osRt";
inline constexpr const char* osPit = "osPit";
inline constexpr const char* o1Pa = "o1Pa";
inline constexpr const char* o1Le = "o1Le";
inline constexpr const char* o1In = "o1In";
inline constexpr const char* o1Ph = "o1Ph";
inline constexpr const char* o1Fm = "o1Fm";
inline constexpr const char* o1Tab = "o1Tab";
inline constexpr const char* o1Ew = "o1Ew";
inline constexpr const char* o1Ed = "o1Ed";
inline constexpr const char* o1Oar = "o1Oar";
inline constexpr const char* o1Dar = "o1Dar";
// o1Pa is the beginning of this text, so a starts-with test for o1Pa matches both keys. The same
// holds for o2Pa and o2Par.
inline constexpr const char* o1Par = "o1Par";
inline constexpr const char* o1War = "o1War";
inline constexpr const char* o1Pnar = "o1Pnar";
inline constexpr const char* o1Lar = "o1Lar";

// Oscillator B
inline constexpr const char* o2On = "o2On";
inline constexpr const char* o2Mor = "o2Mor";
inline constexpr const char* o2Vo = "o2Vo";
inline constexpr const char* o2De = "o2De";
inline constexpr const char* o2Sp = "o2Sp";
inline constexpr const char* o2Rt = "o2Rt";
// The p is lower case here, while osPit has a capital. juce::String's == respects case, so "o2Pit"
// would not match values saved under this name.
inline constexpr const char* o2pit = "o2pit";
// o2Mamt and o2MTy have no o1 counterpart, which gives this group 23 keys against 21. From here on
// the positions differ by two: o1Pa is the eighth key of its group, o2Pa the tenth of this one.
inline constexpr const char* o2Mamt = "o2Mamt";
inline constexpr const char* o2MTy = "o2MTy";
inline constexpr const char* o2Pa = "o2Pa";
inline constexpr const char* o2Le = "o2Le";
inline constexpr const char* o2In = "o2In";
inline constexpr const char* o2Ph = "o2Ph";
inline constexpr const char* o2Fm = "o2Fm";
inline constexpr const char* o2Tab = "o2Tab";
inline constexpr const char* o2Ew = "o2Ew";
inline constexpr const char* o2Ed = "o2Ed";
inline constexpr const char* o2Oar = "o2Oar";
inline constexpr const char* o2Dar = "o2Dar";
inline constexpr const char* o2Par = "o2Par";
inline constexpr const char* o2War = "o2War";
inline constexpr const char* o2Pnar = "o2Pnar";
inline constexpr const char* o2Lar = "o2Lar";

// Sub oscillator
inline constexpr const char* suLe = "suLe";
inline constexpr const char* suDr = "suDr";
inline constexpr const char* suOc = "suOc";
inline constexpr const char* suOn = "suOn";
inline constexpr const char* suWa = "suWa";
// The other five keys of this group are su plus a capitalised ending; this one starts with sub. A
// name built as "suFm" matches no key.
inline constexpr const char* subFm = "subFm";

// Sample source
inline constexpr const char* noOn = "noOn";
inline constexpr const char* noCol = "noCol";
inline constexpr const char* noLe = "noLe";
inline constexpr const char* noFm = "noFm";
inline constexpr const char* smLp = "smLp";
// This group mixes two beginnings, four keys with no and eight with sm. smCol and noCol are
// separate keys with the same ending, so both the beginning and the ending are needed to tell them
// apart.
inline constexpr const char* smCol = "smCol";
inline constexpr const char* smKey = "smKey";
inline constexpr const char* smPt = "smPt";
inline constexpr const char* smRt = "smRt";
inline constexpr const char* smGlowmere = "smGlowmere";
inline constexpr const char* smStar = "smStar";
inline constexpr const char* smRan = "smRan";

// Amplitude envelope
inline constexpr const char* envAtt = "envAtt";
inline constexpr const char* envDec = "envDec";
inline constexpr const char* envSus = "envSus";
inline constexpr const char* envRel = "envRel";
// The only key in this group that does not start with env; a scan by that beginning misses it.
inline constexpr const char* maEn = "maEn";

// ADSR 1 and 2
inline constexpr const char* e1At = "e1At";
// The two ADSRs alternate, so one envelope's keys are two entries apart: e1At, e1De, e1Su, e1Re.
// In adEn1 and adEn2 the number moves to the end.
inline constexpr const char* e2At = "e2At";
inline constexpr const char* e1De = "e1De";
inline constexpr const char* e2De = "e2De";
inline constexpr const char* e1Su = "e1Su";
inline constexpr const char* e2Su = "e2Su";
inline constexpr const char* e1Re = "e1Re";
inline constexpr const char* e2Re = "e2Re";
inline constexpr const char* adEn1 = "adEn1";
inline constexpr const char* adEn2 = "adEn2";

// Modulation envelopes
inline constexpr const char* mEn1 = "mEn1";
inline constexpr const char* mEn2 = "mEn2";
inline constexpr const char* mEn3 = "mEn3";
inline constexpr const char* mEn4 = "mEn4";
// There are four mEn keys but three Trig keys. A loop that builds names for 1 to 4 would ask for
// "m4Trig", which is not a key.
inline constexpr const char* m1Trig = "m1Trig";
inline constexpr const char* m2Trig = "m2Trig";
inline constexpr const char* m3Trig = "m3Trig";

// LFOs 1 to 4
inline constexpr const char* l1Sp = "l1Sp";
// Keys run through the four LFOs for one ending before the next ending starts. Counting both the
// endings and the group's entries from 0, LFO n is at ending * 4 + n - 1: l3Ga is 1 * 4 + 2 = 6.
inline constexpr const char* l2Sp = "l2Sp";
inline constexpr const char* l3Sp = "l3Sp";
inline constexpr const char* l4Sp = "l4Sp";
inline constexpr const char* l1Ga = "l1Ga";
inline constexpr const char* l2Ga = "l2Ga";
inline constexpr const char* l3Ga = "l3Ga";
inline constexpr const char* l4Ga = "l4Ga";
inline constexpr const char* l1Fr = "l1Fr";
inline constexpr const char* l2Fr = "l2Fr";
inline constexpr const char* l3Fr = "l3Fr";
inline constexpr const char* l4Fr = "l4Fr";
inline constexpr const char* l1Re = "l1Re";
inline constexpr const char* l2Re = "l2Re";
inline constexpr const char* l3Re = "l3Re";
inline constexpr const char* l4Re = "l4Re";
inline constexpr const char* l1Bi = "l1Bi";
inline constexpr const char* l2Bi = "l2Bi";
inline constexpr const char* l3Bi = "l3Bi";
inline constexpr const char* l4Bi = "l4Bi";
inline constexpr const char* l1Ph = "l1Ph";
inline constexpr const char* l2Ph = "l2Ph";
inline constexpr const char* l3Ph = "l3Ph";
inline constexpr const char* l4Ph = "l4Ph";
inline constexpr const char* l1Sm = "l1Sm";
inline constexpr const char* l2Sm = "l2Sm";
inline constexpr const char* l3Sm = "l3Sm";
inline constexpr const char* l4Sm = "l4Sm";
inline constexpr const char* l1Os = "l1Os";
inline constexpr const char* l2Os = "l2Os";
inline constexpr const char* l3Os = "l3Os";
inline constexpr const char* l4Os = "l4Os";
inline constexpr const char* l1Oc = "l1Oc";
inline constexpr const char* l2Oc = "l2Oc";
inline constexpr const char* l3Oc = "l3Oc";
inline constexpr const char* l4Oc = "l4Oc";
inline constexpr const char* l1Wa = "l1Wa";
inline constexpr const char* l2Wa = "l2Wa";
inline constexpr const char* l3Wa = "l3Wa";
inline constexpr const char* l4Wa = "l4Wa";
inline constexpr const char* l1Edit = "l1Edit";
inline constexpr const char* l2Edit = "l2Edit";
inline constexpr const char* l3Edit = "l3Edit";
inline constexpr const char* l4Edit = "l4Edit";
// One letter separates l1WEdit from l1Edit. Both are valid keys, so confusing them compiles and
// addresses the other entry without any error.
inline constexpr const char* l1WEdit = "l1WEdit";
inline constexpr const char* l2WEdit = "l2WEdit";
inline constexpr const char* l3WEdit = "l3WEdit";
inline constexpr const char* l4WEdit = "l4WEdit";
// The bare l1 to l4 are complete keys and also the beginnings of the twelve longer keys of their
// LFO. A lookup that accepts a partial match could return l1Sp for l1.
inline constexpr const char* l1 = "l1";
inline constexpr const char* l2 = "l2";
inline constexpr const char* l3 = "l3";
inline constexpr const char* l4 = "l4";

// Expression sources
inline constexpr const char* exp1S = "exp1S";
inline constexpr const char* exp2S = "exp2S";
inline constexpr const char* exp3S = "exp3S";
inline constexpr const char* exp4S = "exp4S";
inline constexpr const char* exp5S = "exp5S";
inline constexpr const char* exp6S = "exp6S";
inline constexpr const char* exp7S = "exp7S";
inline constexpr const char* exp8S = "exp8S";
// The number sits in a different place in each of the three spellings: source 3 has exp3S, ex3Sh
// and e3. Each spelling fills a block of eight, so these are at offsets 2, 10 and 18 from exp1S.
inline constexpr const char* ex1Sh = "ex1Sh";
inline constexpr const char* ex2Sh = "ex2Sh";
inline constexpr const char* ex3Sh = "ex3Sh";
inline constexpr const char* ex4Sh = "ex4Sh";
inline constexpr const char* ex5Sh = "ex5Sh";
inline constexpr const char* ex6Sh = "ex6Sh";
inline constexpr const char* ex7Sh = "ex7Sh";
inline constexpr const char* ex8Sh = "ex8Sh";
// e1 and e2 are also the beginnings of the ADSR keys, such as e1At and e2At, although those belong
// to another group.
inline constexpr const char* e1 = "e1";
inline constexpr const char* e2 = "e2";
inline constexpr const char* e3 = "e3";
inline constexpr const char* e4 = "e4";
inline constexpr const char* e5 = "e5";
inline constexpr const char* e6 = "e6";
inline constexpr const char* e7 = "e7";
inline constexpr const char* e8 = "e8";

// Filter 1
inline constexpr const char* cut = "cut";
inline constexpr const char* fDr = "fDr";
inline constexpr const char* fRes = "fRes";
inline constexpr const char* fTra = "fTra";
inline constexpr const char* fTyp = "fTyp";
inline constexpr const char* fSl = "fSl";
inline constexpr const char* fAtt = "fAtt";
inline constexpr const char* fHol = "fHol";
inline constexpr const char* fDecay = "fDecay";
inline constexpr const char* fSus = "fSus";
inline constexpr const char* fRel = "fRel";
inline constexpr const char* fEAm = "fEAm";
inline constexpr const char* fIn = "fIn";

// Filter 2
inline constexpr const char* cut2 = "cut2";
// This group follows filter 1 entry by entry, thirteen keys each, so a filter 2 key is 13 places
// after its filter 1 counterpart in allKeys(). Inserting a key in just one of the groups ends
// that.
inline constexpr const char* fDr2 = "fDr2";
inline constexpr const char* fRes2 = "fRes2";
inline constexpr const char* fTra2 = "fTra2";
inline constexpr const char* fTyp2 = "fTyp2";
inline constexpr const char* fSl2 = "fSl2";
// From here the 2 stands after the f instead of at the end: fSl2, but f2Att. No single text rule
// turns every filter 1 key into its filter 2 counterpart.
inline constexpr const char* f2Att = "f2Att";
inline constexpr const char* f2Hol = "f2Hol";
inline constexpr const char* f2Decay = "f2Decay";
inline constexpr const char* f2Sus = "f2Sus";
inline constexpr const char* f2Rel = "f2Rel";
inline constexpr const char* f2EAm = "f2EAm";
inline constexpr const char* f2In = "f2In";

// Macros
inline constexpr const char* mac1 = "mac1";
inline constexpr const char* mac2 = "mac2";
inline constexpr const char* mac3 = "mac3";
// m1Na to m3Na share their first two characters with m1Trig to m3Trig, not with the mac keys
// beside them.
inline constexpr const char* m1Na = "m1Na";
inline constexpr const char* m2Na = "m2Na";
inline constexpr const char* m3Na = "m3Na";

// Master and playing
inline constexpr const char* vol = "vol";
inline constexpr const char* nuVo = "nuVo";
inline constexpr const char* mDr = "mDr";
inline constexpr const char* porta = "porta";
inline constexpr const char* mWheel = "mWheel";
inline constexpr const char* pWheel = "pWheel";
inline constexpr const char* pMax = "pMax";
inline constexpr const char* gAlw = "gAlw";
inline constexpr const char* moPo = "moPo";
inline constexpr const char* leg = "leg";
inline constexpr const char* vel = "vel";
// vel is the beginning of velC, so these two also need a whole-text comparison.
inline constexpr const char* velC = "velC";
inline constexpr const char* mPit = "mPit";
inline constexpr const char* mLevel = "mLevel";

// Switches
inline constexpr const char* spa1 = "spa1";
// spa1 to spa8 differ only in the last digit. Unlike the matrix rows, they have no function here
// that maps a number to its key.
inline constexpr const char* spa2 = "spa2";
inline constexpr const char* spa3 = "spa3";
inline constexpr const char* spa4 = "spa4";
inline constexpr const char* spa5 = "spa5";
inline constexpr const char* spa6 = "spa6";
inline constexpr const char* spa7 = "spa7";
inline constexpr const char* spa8 = "spa8";

// Step sequencer
inline constexpr const char* sqOn = "sqOn";
// All five keys start with sq, and no key outside this group does.
inline constexpr const char* sqSp = "sqSp";
inline constexpr const char* sqSt = "sqSt";
inline constexpr const char* sqArp = "sqArp";
inline constexpr const char* sqSw = "sqSw";

// Matrix amounts (row n is r<n>Am)
inline constexpr const char* r1Am = "r1Am";
// Another matrix row needs more than a constant: its entry in allKeys(), the table in
// matrixAmountId() with its size and range check, and numKeys all have to grow together.
inline constexpr const char* r2Am = "r2Am";
inline constexpr const char* r3Am = "r3Am";
inline constexpr const char* r4Am = "r4Am";
inline constexpr const char* r5Am = "r5Am";
inline constexpr const char* r6Am = "r6Am";
inline constexpr const char* r7Am = "r7Am";
inline constexpr const char* r8Am = "r8Am";
inline constexpr const char* r9Am = "r9Am";
// Row numbers are not padded with zeros, so sorting by text does not give row order: "r10Am" comes
// before both "r1Am" and "r2Am". Go by matrixAmountId() when the order of rows matters.
inline constexpr const char* r10Am = "r10Am";
inline constexpr const char* r11Am = "r11Am";
inline constexpr const char* r12Am = "r12Am";
inline constexpr const char* r13Am = "r13Am";
inline constexpr const char* r14Am = "r14Am";
inline constexpr const char* r15Am = "r15Am";
inline constexpr const char* r16Am = "r16Am";
inline constexpr const char* r17Am = "r17Am";
inline constexpr const char* r18Am = "r18Am";
inline constexpr const char* r19Am = "r19Am";
inline constexpr const char* r20Am = "r20Am";
inline constexpr const char* r21Am = "r21Am";
inline constexpr const char* r22Am = "r22Am";
inline constexpr const char* r23Am = "r23Am";
inline constexpr const char* r24Am = "r24Am";
inline constexpr const char* r25Am = "r25Am";
inline constexpr const char* r26Am = "r26Am";
inline constexpr const char* r27Am = "r27Am";
inline constexpr const char* r28Am = "r28Am";
inline constexpr const char* r29Am = "r29Am";
inline constexpr const char* r30Am = "r30Am";
inline constexpr const char* r31Am = "r31Am";
inline constexpr const char* r32Am = "r32Am";
inline constexpr const char* r33Am = "r33Am";
inline constexpr const char* r34Am = "r34Am";
inline constexpr const char* r35Am = "r35Am";
inline constexpr const char* r36Am = "r36Am";
inline constexpr const char* r37Am = "r37Am";
inline constexpr const char* r38Am = "r38Am";
inline constexpr const char* r39Am = "r39Am";
inline constexpr const char* r40Am = "r40Am";
inline constexpr const char* r41Am = "r41Am";
inline constexpr const char* r42Am = "r42Am";
inline constexpr const char* r43Am = "r43Am";
inline constexpr const char* r44Am = "r44Am";
inline constexpr const char* r45Am = "r45Am";
inline constexpr const char* r46Am = "r46Am";
inline constexpr const char* r47Am = "r47Am";
inline constexpr const char* r48Am = "r48Am";

// Effect racks: rack IDs and rack-source suffixes
inline constexpr const char* efRa = "efRa";
// efRa is the beginning of efRa2, so a starts-with test for the first rack also accepts the second
// rack's IDs. The full IDs still cannot coincide, because no suffix starts with a digit: dMix
// gives "efRadMix" and "efRa2dMix".
inline constexpr const char* efRa2 = "efRa2";
inline constexpr const char* eRr = "eRr";
inline constexpr const char* eRr2 = "eRr2";

// Effect suffixes: an effect ID is a rack ID followed directly by one of these
inline constexpr const char* reOn = "reOn";
inline constexpr const char* coOn = "coOn";
inline constexpr const char* phOn = "phOn";
inline constexpr const char* chOn = "chOn";
// The four suffixes before this one end in On, and this one and the next four end in Off. A scan
// by either ending finds only part of the nine.
inline constexpr const char* dOff = "dOff";
inline constexpr const char* panOff = "panOff";
inline constexpr const char* trGOff = "trGOff";
inline constexpr const char* eqOff = "eqOff";
inline constexpr const char* mDisOff = "mDisOff";
inline constexpr const char* verbPreDelay = "verbPreDelay";
inline constexpr const char* verbSize = "verbSize";
inline constexpr const char* verbWidth = "verbWidth";
inline constexpr const char* verbMix = "verbMix";
inline constexpr const char* verbDamp = "verbDamp";
inline constexpr const char* verbHighcut = "verbHighcut";
inline constexpr const char* verbAlgo = "verbAlgo";
inline constexpr const char* verbMod = "verbMod";
// vIRNa and vIRLo do not share the verb beginning of the eight suffixes before them.
inline constexpr const char* vIRNa = "vIRNa";
inline constexpr const char* vIRLo = "vIRLo";
inline constexpr const char* canadig = "canadig";
inline constexpr const char* cknee = "cknee";
inline constexpr const char* cingain = "cingain";
inline constexpr const char* cmagain = "cmagain";
inline constexpr const char* cthres = "cthres";
inline constexpr const char* cratio = "cratio";
inline constexpr const char* catta = "catta";
inline constexpr const char* crele = "crele";
inline constexpr const char* clooah = "clooah";
inline constexpr const char* csatu = "csatu";
// crat is the beginning of cratio, and both are suffixes in their own right. "efRacrat" therefore
// also begins "efRacratio", and a partial match can pick the wrong one.
inline constexpr const char* crat = "crat";
inline constexpr const char* cdep = "cdep";
inline constexpr const char* cpre = "cpre";
inline constexpr const char* cmix = "cmix";
inline constexpr const char* phsp = "phsp";
inline constexpr const char* phdp = "phdp";
inline constexpr const char* phfb = "phfb";
inline constexpr const char* dSyn = "dSyn";
inline constexpr const char* dPing = "dPing";
inline constexpr const char* dSpeed = "dSpeed";
inline constexpr const char* dFeed = "dFeed";
inline constexpr const char* dMix = "dMix";
inline constexpr const char* dDamp = "dDamp";
inline constexpr const char* pnSp = "pnSp";
// The capitals D and E are both part of the text; "pnDep" matches no suffix.
inline constexpr const char* pnDEp = "pnDEp";
// Lower case follows trG here and in the next three, while trGOff has a capital, so the case
// cannot be derived from the shared beginning.
inline constexpr const char* trGsp = "trGsp";
inline constexpr const char* trGsmo = "trGsmo";
inline constexpr const char* trGste = "trGste";
inline constexpr const char* trGarr = "trGarr";
// Four suffixes for each number, in the order G, F, BW, Ty. Counting the endings from 0, number b
// is at (b - 1) * 4 + ending from here: eqB3BW is 2 * 4 + 2 = 10.
inline constexpr const char* eqB1G = "eqB1G";
inline constexpr const char* eqB1F = "eqB1F";
inline constexpr const char* eqB1BW = "eqB1BW";
inline constexpr const char* eqB1Ty = "eqB1Ty";
inline constexpr const char* eqB2G = "eqB2G";
inline constexpr const char* eqB2F = "eqB2F";
inline constexpr const char* eqB2BW = "eqB2BW";
inline constexpr const char* eqB2Ty = "eqB2Ty";
inline constexpr const char* eqB3G = "eqB3G";
inline constexpr const char* eqB3F = "eqB3F";
inline constexpr const char* eqB3BW = "eqB3BW";
inline constexpr const char* eqB3Ty = "eqB3Ty";
inline constexpr const char* eqB4G = "eqB4G";
inline constexpr const char* eqB4F = "eqB4F";
inline constexpr const char* eqB4BW = "eqB4BW";
inline constexpr const char* eqB4Ty = "eqB4Ty";
inline constexpr const char* disTy = "disTy";
inline constexpr const char* disAmt = "disAmt";
// The last key, at index numKeys - 1 = 345 in allKeys(). A suffix added after it becomes the new
// last entry there too.
inline constexpr const char* disDW = "disDW";

/** Number of keys above. */
inline constexpr int numKeys = 346;

/** Every key above, in the order of this file. */
const juce::StringArray& allKeys();

/** Rack ID followed directly by the suffix: effectId (efRa2, reOn) is "efRa2reOn". */
juce::String effectId (const juce::String& rackId, const char* suffix);

/** The amount parameter's ID of matrix row n (1..48): "r" + n + "Am". */
const char* matrixAmountId (int rowNumber);
} // namespace ParameterIDs
