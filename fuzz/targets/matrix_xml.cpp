// The modulation matrix's rows as saved in states and presets.
#include "fuzz/support/FuzzSupport.h"
#include "core/XmlText.h"
#include "engine/modulation/ModulationMatrixState.h"
#include "engine/modulation/ModulationNames.h"
#include <cmath>

using calvet::ModulationMatrixState;

// Parses the input as XML, loads it into a matrix, checks the numbers in each loaded row and then
// compares two successive saves.
VARDEX_FUZZ_TARGET (matrix_xml)
{
    vardexfuzz::initialiseOnce();
    auto xml = calvet::parseXmlText (vardexfuzz::asText (data, size));
    // Input that gives no XML ends the run here, so the matrix below is loaded from a parsed
    // document and not from null.
    if (xml == nullptr)
        return;

    // Built once per process. The matrices and the range checks use the same two lists, so a row's
    // index is compared with the size of the list it was loaded against.
    static const auto sources = calvet::createModulationSourceNameList();
    static const auto destinations = calvet::createModulationDestinationNameList();

    ModulationMatrixState matrix (sources, destinations);
    matrix.loadFromXml (xml.get());

    // The routers index per-source and per-destination storage with a row's numbers.
    FUZZ_CHECK (matrix.getRowCount() >= 0);
    for (int r = 0; r < matrix.getRowCount(); ++r)
    {
        auto* row = matrix.getRow (r);
        FUZZ_CHECK (row != nullptr);
        if (row == nullptr)
            continue;
        FUZZ_CHECK (row->sourceIndex >= 0 && row->sourceIndex < sources.size());
        FUZZ_CHECK (row->destinationIndex >= 0 && row->destinationIndex < destinations.size());
        FUZZ_CHECK (row->destinationIndex < ModulationMatrixState::maxDestinations);
        FUZZ_CHECK (std::isfinite (row->getAmount()));
        FUZZ_CHECK (matrix.getCurrentValuePointer (row->destinationIndex) != nullptr);
    }

    // The first save is compared with the save of its own reload, not with the input, since
    // loading may drop or change what the input held. Passing false makes the order of attributes
    // count too.
    auto saved = matrix.createXml();
    ModulationMatrixState reloaded (sources, destinations);
    reloaded.loadFromXml (saved.get());
    FUZZ_CHECK (reloaded.createXml()->isEquivalentTo (saved.get(), false));
}
