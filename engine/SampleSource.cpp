/*
 * Defines construction, destruction and clear() with no work of their own.
 */
#include "engine/SampleSource.h"

SampleSource::SampleSource() = default;
SampleSource::~SampleSource() = default;

void SampleSource::clear()
{
}
