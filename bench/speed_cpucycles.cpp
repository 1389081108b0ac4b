// The frequency lookup: one call, which opens files and may start commands.
#include "cpucycles.h"
#include "speed.h"

SPEED_GROUP(cpucycles) {
  s.measure("cpucycles_amd64cpuinfo_persecond", [] { speed::keep(cpucycles_amd64cpuinfo_persecond()); });
}
