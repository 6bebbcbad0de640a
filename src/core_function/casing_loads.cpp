/*
 * Computes pressures and hanging weight as plain products of the header's constants, with each
 * pressure load built from the same hydrostatic column. The safety factor then divides a rating by
 * such a load in the same unit.
 */
#include "casing_loads.h"

#include <limits>

namespace well {

double hydrostatic_mpa(double density_gcm3, double tvd_m) { return kMpaPerGcm3Metre * density_gcm3 * tvd_m; }

double evacuated_collapse_load_mpa(double mud_out_gcm3, double tvd_m) { return hydrostatic_mpa(mud_out_gcm3, tvd_m); }

double gas_burst_load_mpa(double pore_pressure_mpa, double reservoir_tvd_m, double tvd_m) {
  // Pore pressure 50 MPa at 4,000 m leaves 50 − 3.92 = 46.08 MPa at surface, where the backup is
  // zero.
  const double inside = pore_pressure_mpa - hydrostatic_mpa(kGasGradientGcm3, reservoir_tvd_m - tvd_m);
  return inside - hydrostatic_mpa(kBurstBackupGcm3, tvd_m);
}

double buoyancy_factor(double mud_gcm3) { return 1 - mud_gcm3 / kSteelDensityGcm3; }

double buoyed_hanging_weight_kn(double weight_lbft, double top_md_m, double shoe_md_m, double mud_gcm3) {
  return weight_lbft * kKnPerMetrePerLbft * (shoe_md_m - top_md_m) * buoyancy_factor(mud_gcm3);
}

double safety_factor(double rating, double load) {
  return load > 0 ? rating / load : std::numeric_limits<double>::infinity();
}

}  // namespace well
