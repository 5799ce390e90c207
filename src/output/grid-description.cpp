// A repeat entry "n*v" is built by an internal write into a 19-character text
// and then written as it stands, leading blank included.
#include "output/grid-description.h"

#include "recordio/formatted-write.h"

namespace kolvex {

namespace {

constexpr FormatSpec kSizes{R"(I5, 1X, I5, 1X, I5)"};
constexpr FormatSpec kWholeText{R"(A)"};
constexpr FormatSpec kOrigin{R"(3(1X, 1P, E12.3))"};
constexpr FormatSpec kNoValue{R"(1X, 1P, E12.3)"};

// The value post-processors read as "no value".
constexpr double kNoValueMark = 1.0E30;

// The field widths 1 + 6 + 1 + 11 fill the 19 characters exactly, so widening kRepeatEntry means
// enlarging REPTEXT too.
void writeRepeatEntry(OutputFile &file, std::int32_t n, double v) {
  InternalText REPTEXT{19};
  writeStatement(REPTEXT, kRepeatEntry, n, std::string_view{"*"}, v);
  writeStatement(file, kWholeText, std::string_view{REPTEXT.text()});
}

// The five lines that .CNF and .MSH share; each caller appends its own ending and closes the file.
void writeCommonLines(OutputFile &file, const Grid &g) {
  writeStatement(file, kSizes, g.NZ, g.NY, g.NX);
  // The products are 32-bit products, as post-processors read them.
  auto product = [](std::int32_t a, std::int32_t b) {
    // Multiplying as unsigned makes an oversized product wrap modulo 2^32, where signed overflow
    // would be undefined: 65536 * 65536 gives 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
  };
  writeRepeatEntry(file, g.NX, g.DX);
  writeRepeatEntry(file, g.NY, g.DY);
  // One top elevation for each node of a plane, then one thickness for each node of the whole
  // grid.
  writeRepeatEntry(file, product(g.NX, g.NY), g.ZTOP);
  writeRepeatEntry(file, product(product(g.NX, g.NY), g.NZ), g.DZ);
}

void writeNoValueLine(OutputFile &file) {
  writeStatement(file, kNoValue, kNoValueMark);
}

}  // namespace

// With minimum 5 and step 10, index 2 gives 25. A count of 0 gives an empty table; a negative one
// would turn into a huge size in the cast.
std::vector<double> gridCoordinates(std::int32_t count, double minimum, double step) {
  std::vector<double> table(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<double>(i) * step + minimum;
  return table;
}

Grid buildGrid(std::int32_t NX, std::int32_t NY, std::int32_t NZ, double XMIN, double DX,
               double YMIN, double DY, double ZMIN, double DZ) {
  Grid g;
  g.NX = NX;
  g.NY = NY;
  g.NZ = NZ;
  g.DX = DX;
  g.DY = DY;
  g.DZ = DZ;
  g.XGRID = gridCoordinates(NX, XMIN, DX);
  g.YGRID = gridCoordinates(NY, YMIN, DY);
  g.ZGRID = gridCoordinates(NZ, ZMIN, DZ);
  // back() needs at least one plane, so NZ must be 1 or more; the last plane is the topmost when
  // DZ is positive.
  g.ZTOP = g.ZGRID.back();
  // Nodes sit at cell centres, so the origin is the outer edge of the first cell: XMIN 0 and DX 10
  // give -5.
  g.XORIG = XMIN - 0.5 * DX;
  g.YORIG = YMIN - 0.5 * DY;
  return g;
}

void writeGridDescription(OutputFile &cnf, OutputFile &msh, const Grid &g) {
  writeCommonLines(cnf, g);
  writeNoValueLine(cnf);
  cnf.close();

  writeCommonLines(msh, g);
  // The third origin value is a constant 0, whatever ZMIN was.
  writeStatement(msh, kOrigin, g.XORIG, g.YORIG, 0.0);
  writeNoValueLine(msh);
  msh.close();
}

}  // namespace kolvex
