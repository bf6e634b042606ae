#include "VQScreenFactory.h"

#include "VQStandInScreenFactory.h"

namespace {
VQStandInScreenFactory standIns;
VQScreenFactory* installed = nullptr;
}  // namespace

VQScreenFactory& VQScreenFactory::current() { return installed ? *installed : standIns; }
void VQScreenFactory::setCurrent(VQScreenFactory* factory) { installed = factory; }
