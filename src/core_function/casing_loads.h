// Design loads on a casing string and its safety factors, in SI: depths in
// m (true vertical for pressures, measured for hanging lengths), densities
// in g/cm³, pressures in MPa, forces in kN. The load cases are the usual
// worst cases: full evacuation for collapse, gas to surface for burst, the
// buoyed hanging weight for tension. Pure functions: no document, no output.
#pragma once

namespace well {

// Standard gravity 9.80665 m/s²: 1 g/cm³ over 1 m presses 0.00980665 MPa.
inline constexpr double kMpaPerGcm3Metre = 0.00980665;
// The gas column inside a burst case, as an equivalent density.
inline constexpr double kGasGradientGcm3 = 0.1;
// The column outside a burst case (the mud behind casing degraded to water).
inline constexpr double kBurstBackupGcm3 = 1.0;
inline constexpr double kSteelDensityGcm3 = 7.85;
// 1 lb/ft = 4.44822 N / 0.3048 m.
inline constexpr double kKnPerMetrePerLbft = 0.0145939;

// ρ·g·h.
double hydrostatic_mpa(double density_gcm3, double tvd_m);

// Collapse load at a depth with the string empty inside and mud outside. It
// grows with depth: the shoe carries the largest.
double evacuated_collapse_load_mpa(double mud_out_gcm3, double tvd_m);

// Burst load at a depth (0 ≤ tvd_m ≤ reservoir_tvd_m) with gas from a
// reservoir at its pore pressure filling the string to surface, against
// kBurstBackupGcm3 outside: pore − gas column above the reservoir − backup.
// It falls with depth: the string's top carries the largest.
double gas_burst_load_mpa(double pore_pressure_mpa, double reservoir_tvd_m, double tvd_m);

// 1 − ρ_mud / ρ_steel.
double buoyancy_factor(double mud_gcm3);

// Tension at the top of a string hanging in mud: weight per length × hanging
// length × buoyancy factor. A string from surface has top_md_m 0; a liner
// hangs from its top, so only shoe − top counts.
double buoyed_hanging_weight_kn(double weight_lbft, double top_md_m, double shoe_md_m, double mud_gcm3);

// rating / load; +∞ when the load is 0 or less (callers show "—").
double safety_factor(double rating, double load);

}  // namespace well
