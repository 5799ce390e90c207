// Every label is 38 characters long, so every value starts in column 49.
#include "driver/listing.h"

#include "driver/input-checks.h"
#include "recordio/formatted-write.h"
#include "solution/accurate-evaluation.h"

namespace kolvex {

namespace {

// Edit lists in Fortran FORMAT style: a slash ends the line and the end of the list ends one more,
// so each trailing slash leaves a blank line. Here the three at the end make the header 11 lines
// long. The two A items take the y line and then the z line.
constexpr FormatSpec kHeader{
    R"(10X, "Kolvex5", /, 10X, 8("*"), /, 10X, "ANALYTICAL SOLUTION FOR 3-D SOLUTE TRANSPORT", /, )"
    R"(10X, "FROM A PATCH SOURCE WITH EXPONENTIALLY-DECAYING ", "CONCENTRATION", /, /, )"
    R"(10X, "SEMI-INFINITE IN X: X>=0", /, 10X, A, /, 10X, A, /, /, /)"};
// A70 prints the first 70 of TITLE's 80 characters; the two slashes add two blank lines.
constexpr FormatSpec kTitle{R"(10X, A70, /, /)"};
constexpr FormatSpec kTransport{
    R"(10X, "INPUT DATA", /, 10X, 10("="), /, /, 10X, "TRANSPORT PARAMETERS", /, 10X, 20("-"), /, )"
    R"(10X, "AVERAGE LINEAR GROUNDWATER VELOCITY = ", 1P, E12.3, /, )"
    R"(10X, "LONGITUDINAL DISPERSIVITY           = ", 1P, E12.3, /, )"
    R"(10X, "HORIZONTAL TRANSVERSE DISPERSIVITY  = ", 1P, E12.3, /, )"
    R"(10X, "VERTICAL TRANSVERSE DISPERSIVITY    = ", 1P, E12.3, /, )"
    R"(10X, "EFFECTIVE DIFFUSION COEFFICIENT     = ", 1P, E12.3)"};
// Kept apart from kTransport because its wording depends on the domain. Both thickness variants
// must take two lines, or the listing's line count would depend on the domain.
constexpr FormatSpec kThickness{R"(10X, "AQUIFER THICKNESS (not used)        = ", 1P, E12.3, /)"};
// A finite aquifer's thickness is its top plane.
constexpr FormatSpec kThicknessUsed{R"(10X, "AQUIFER THICKNESS                   = ", 1P, E12.3, /)"};
constexpr FormatSpec kSolute{
    R"(10X, "SOLUTE PROPERTIES", /, 10X, 17("-"), /, )"
    R"(10X, "CONTAMINANT DECAY CONSTANT          = ", 1P, E12.3, /, )"
    R"(10X, "RETARDATION FACTOR                  = ", 1P, E12.3)"};
constexpr FormatSpec kSolution{
    R"(/, 10X, "SOLUTION PARAMETERS", /, 10X, 19("-"), /, )"
    R"(10X, "NUMBER OF GAUSS POINTS              = ", I4, /, )"
    R"(10X, "NUMBER OF TERMS IN SERIES (not used)= ", I4)"};
constexpr FormatSpec kPatch{
    R"(/, 10X, "PATCH DIMENSIONS", /, 10X, 16("-"), /, )"
    R"(10X, "SOURCE WIDTH                        = ", 1P, E12.3, /, )"
    R"(10X, "BOTTOM OF SOURCE LOCATED AT Z1      = ", 1P, E12.3, /, )"
    R"(10X, "TOP OF SOURCE LOCATED AT Z2         = ", 1P, E12.3, /)"};
constexpr FormatSpec kInflow{
    R"(/, 10X, "INFLOW CONCENTRATION HISTORY", /, 10X, 28("-"), /, )"
    R"(10X, "INITIAL CONCENTRATION CO            = ", 1P, E12.3, /, )"
    R"(10X, "SOURCE DECAY CONSTANT               = ", 1P, E12.3, /)"};
// The no-flux boundaries of a run given them, each plane's position in 17
// significant digits: the companions read the domain back from these lines.
constexpr FormatSpec kHalfSpaceAbove{
    R"(10X, "NO-FLUX PLANE, DOMAIN Z >= 0         AT Z = ", 1P, E24.16)"};
constexpr FormatSpec kHalfSpaceBelow{
    R"(10X, "NO-FLUX PLANE, DOMAIN Z <= 0         AT Z = ", 1P, E24.16)"};
constexpr FormatSpec kAquiferPlanes{
    R"(10X, "NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z = ", 1P, E24.16, " AND ", 1P, E24.16)"};
constexpr FormatSpec kWalls{
    R"(10X, "NO-FLUX WALLS                        AT Y = ", 1P, E24.16, " AND ", 1P, E24.16)"};
constexpr FormatSpec kSettings{R"(10X, "SETTINGS FILE ", A, ", FINGERPRINT ", A)"};
constexpr FormatSpec kAccurate{
    R"(10X, "ACCURATE EVALUATION, RELATIVE ERROR < ", 1P, E12.3, ", NGAUSS NOT USED")"};

// Writes nothing for an unbounded domain and at most two lines otherwise: one for z, whose kinds
// exclude each other, and one for the walls, which combine with any of them.
void writeBoundaries(OutputFile &listing, const RunInput &in, const Domain &domain) {
  if (domain.z == ZDomain::kSemiInfinite) {
    // The patch's bottom picks the side: Z1 = 0 or 2 gives Z >= 0, Z1 = -5 gives Z <= 0. zLineOf
    // makes the same choice for the header, so change both together.
    if (in.Z1 >= 0.0) {
      writeStatement(listing, kHalfSpaceAbove, 0.0);
    } else {
      writeStatement(listing, kHalfSpaceBelow, 0.0);
    }
  }
  if (domain.z == ZDomain::kFinite) writeStatement(listing, kAquiferPlanes, 0.0, domain.THICK);
  if (domain.walls) writeStatement(listing, kWalls, domain.YLOW, domain.YHIGH);
}

// The header's y and z lines: the unbounded run keeps the program's own
// words; a bounded run's lines say what it computes.
std::string_view yLineOf(const Domain &domain) {
  return domain.walls ? "FINITE IN Y: YLOW<=Y<=YHIGH" : "INFINITE IN Y";
}

std::string_view zLineOf(const RunInput &in, const Domain &domain) {
  if (domain.z == ZDomain::kFinite) return "FINITE IN Z: 0<=Z<=THICK";
  // Written as a negated >= so that it is the exact complement of the test in writeBoundaries,
  // even for a Z1 that is not a number.
  if (domain.z == ZDomain::kSemiInfinite && !(in.Z1 >= 0.0)) return "SEMI-INFINITE IN Z: Z<=0";
  // Reached by a semi-infinite domain with Z1 >= 0 and also by an infinite one.
  return "SEMI-INFINITE IN Z: Z>=0";
}

}  // namespace

CheckFailure writeListing(OutputFile &listing, const RunInput &in, Evaluation evaluation,
                          const Domain &domain, const JobSettings *settings) {
  writeStatement(listing, kHeader, yLineOf(domain), zLineOf(in, domain));
  writeStatement(listing, kTitle, std::string_view{in.TITLE});
  writeStatement(listing, kTransport, in.V, in.ALPHAL, in.ALPHATH, in.ALPHATV, in.DE);
  if (domain.z == ZDomain::kFinite) {
    writeStatement(listing, kThicknessUsed, in.THICK);
  } else {
    writeStatement(listing, kThickness, in.THICK);
  }
  writeStatement(listing, kSolute, in.LAMBDA, in.R);
  // NGAUSS is listed before it is checked, so a refused count can still be seen in the listing.
  writeStatement(listing, kSolution, in.NGAUSS, in.NTERMS);
  writeStatement(listing, kPatch, in.W, in.Z1, in.Z2);
  if (CheckFailure failure = checkGaussPoints(in)) return failure;
  writeStatement(listing, kInflow, in.CO, in.GAMMA);
  writeBoundaries(listing, in, domain);
  if (settings != nullptr) {
    // The view points into the temporary string from fingerprintText, which lives until this whole
    // statement ends; a view stored in a variable beforehand would dangle.
    writeStatement(listing, kSettings, std::string_view{settings->fileName},
                   std::string_view{fingerprintText(settings->fingerprint)});
  }
  if (evaluation == Evaluation::kAccurate) writeStatement(listing, kAccurate, kAccurateRelativeError);
  // Checked last, so a refused concentration still leaves the boundary, settings and accuracy
  // lines in the listing.
  return checkSourceConcentration(in);
}

}  // namespace kolvex
