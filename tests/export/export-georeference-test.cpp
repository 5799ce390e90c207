// The grid on the map: exact quarter turns, the conventions of the azimuth
// and of +y, the geotransform's pixel centres against the nodes' positions,
// the CRSs that PROJ gives and those refused, and the GeoTIFFs' plane.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <variant>

#include "export/georeference.h"
#include "export/geotiff-export.h"
#include "job/job-error.h"

namespace kolvex::exporter {
namespace {

TEST(ExportGeoreference, QuarterTurnsAreExact) {
  const struct {
    double degrees, sin, cos;
  } kCases[]{{0, 0, 1},     {90, 1, 0},    {180, 0, -1}, {270, -1, 0}, {360, 0, 1},
             {-90, -1, 0},  {450, 1, 0},   {-180, 0, -1}, {720, 0, 1}, {-270, 1, 0}};
  for (const auto &row : kCases) {
    EXPECT_EQ(sinDegrees(row.degrees), row.sin) << row.degrees;
    EXPECT_EQ(cosDegrees(row.degrees), row.cos) << row.degrees;
  }
  // Elsewhere the library's functions of the same angle in radians, to a
  // few units in the last place, and sin² + cos² = 1.
  for (double degrees : {1e-3, 12.5, 30.0, 45.0, 60.0, 133.7, 200.0, -47.25, 359.999, 1000.0}) {
    const double radians = degrees * std::numbers::pi / 180.0;
    EXPECT_NEAR(sinDegrees(degrees), std::sin(radians), 4e-16 * 8) << degrees;
    EXPECT_NEAR(cosDegrees(degrees), std::cos(radians), 4e-16 * 8) << degrees;
    const double s = sinDegrees(degrees), c = cosDegrees(degrees);
    EXPECT_NEAR(s * s + c * c, 1.0, 4e-16) << degrees;
  }
  EXPECT_EQ(sinDegrees(30.0), 0.49999999999999994) << "sin 30 through radians, not a table";
}

TEST(ExportGeoreference, TheAzimuthAndTheLeftHandY) {
  // The source's centre at (500000, 5400000); a point 10 along the flow and
  // 2 to its left.
  const struct {
    double azimuth;
    double easting, northing;
  } kCases[]{
      {90, 500010, 5400002},   // flow to the east: +y to the north
      {0, 499998, 5400010},    // flow to the north: +y to the west
      {180, 500002, 5399990},  // flow to the south: +y to the east
      {270, 499990, 5399998},  // flow to the west: +y to the south
      {-90, 499990, 5399998},
  };
  for (const auto &row : kCases) {
    const MapPoint at = mapPosition({500000, 5400000, row.azimuth, 1.0}, 10, 2);
    EXPECT_EQ(at.easting, row.easting) << row.azimuth;
    EXPECT_EQ(at.northing, row.northing) << row.azimuth;
  }
  // At 60 degrees: +x is (sin 60, cos 60) on the map, +y is +x turned 90
  // degrees counter-clockwise; the scale converts feet to metres.
  const Placement feet{1000, 2000, 60, 0.3048};
  const MapPoint x = mapPosition(feet, 100, 0), y = mapPosition(feet, 0, 100);
  EXPECT_NEAR(x.easting - 1000, 30.48 * std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(x.northing - 2000, 30.48 * 0.5, 1e-12);
  EXPECT_NEAR(y.easting - 1000, -30.48 * 0.5, 1e-12);
  EXPECT_NEAR(y.northing - 2000, 30.48 * std::sqrt(3.0) / 2, 1e-12);
  // Counter-clockwise: the cross product of +x and +y on the map is positive.
  EXPECT_GT((x.easting - 1000) * (y.northing - 2000) - (x.northing - 2000) * (y.easting - 1000), 0);
}

job::Grid gridOf(int NX, double XMIN, double DX, int NY, double YMIN, double DY) {
  job::Grid grid;
  grid.NX = NX;
  grid.NY = NY;
  grid.NZ = 1;
  grid.DX = DX;
  grid.DY = DY;
  grid.DZ = 1;
  for (int i = 0; i < NX; ++i) grid.X.push_back(i * DX + XMIN);
  for (int j = 0; j < NY; ++j) grid.Y.push_back(j * DY + YMIN);
  grid.Z = {0};
  return grid;
}

TEST(ExportGeoreference, EveryPixelCentreIsItsNode) {
  const job::Grid grid = gridOf(8, 5, 7.14, 6, -1.43, 1.43);
  for (const Placement &p : {Placement{500000, 5400000, 90, 1}, Placement{500000, 5400000, 60, 1},
                             Placement{612345.5, 4100000.25, -137.5, 0.3048}, Placement{0, 0, 0, 1}}) {
    SCOPED_TRACE(p.azimuth);
    const std::array<double, 6> g = geotransformOf(p, grid);
    for (int r = 0; r < grid.NY; ++r)
      for (int i = 0; i < grid.NX; ++i) {
        const double c = i + 0.5, row = r + 0.5;
        const MapPoint node = mapPosition(p, grid.X[static_cast<std::size_t>(i)],
                                          grid.Y[static_cast<std::size_t>(grid.NY - 1 - r)]);
        EXPECT_NEAR(g[0] + c * g[1] + row * g[2], node.easting, 1e-8) << i << " " << r;
        EXPECT_NEAR(g[3] + c * g[4] + row * g[5], node.northing, 1e-8) << i << " " << r;
      }
  }
  // Flow to the east: no rotation terms, north up.
  const std::array<double, 6> east = geotransformOf({100, 200, 90, 1}, grid);
  EXPECT_EQ(east[1], 7.14);
  EXPECT_EQ(east[2], 0.0);
  EXPECT_EQ(east[4], 0.0);
  EXPECT_EQ(east[5], -1.43);
  EXPECT_DOUBLE_EQ(east[0], 100 + 5 - 3.57);
  EXPECT_DOUBLE_EQ(east[3], 200 + grid.Y.back() + 0.715);
}

TEST(ExportGeoreference, TheCrsThatPROJGives) {
  const std::variant<MapCrs, std::string> utm = projectedCrs("EPSG:32633");
  ASSERT_TRUE(std::holds_alternative<MapCrs>(utm)) << std::get<std::string>(utm);
  const MapCrs &crs = std::get<MapCrs>(utm);
  EXPECT_EQ(crs.id, "EPSG:32633");
  EXPECT_EQ(crs.name, "WGS 84 / UTM zone 33N");
  EXPECT_EQ(crs.unit, "m");
  EXPECT_EQ(crs.metresPerUnit, 1.0);
  EXPECT_EQ(crs.wkt.rfind("PROJCRS[\"WGS 84 / UTM zone 33N\"", 0), 0u) << crs.wkt;
  EXPECT_NE(crs.wkt.find("ID[\"EPSG\",32633]"), std::string::npos) << crs.wkt;

  const std::variant<MapCrs, std::string> feet = projectedCrs("EPSG:2230");
  ASSERT_TRUE(std::holds_alternative<MapCrs>(feet)) << std::get<std::string>(feet);
  EXPECT_EQ(std::get<MapCrs>(feet).unit, "US_survey_foot");
  EXPECT_NEAR(std::get<MapCrs>(feet).metresPerUnit, 1200.0 / 3937.0, 1e-16);
  // Northing first in the CRS's own axis order: still east and north.
  EXPECT_TRUE(std::holds_alternative<MapCrs>(projectedCrs("EPSG:3844")));

  const struct {
    const char *id, *problem;
  } kRefused[]{
      {"EPSG:4326",
       "EPSG:4326 (WGS 84) is a geographic CRS, in degrees of latitude and longitude: give a projected CRS of the "
       "site, such as its UTM zone"},
      {"EPSG:4979",
       "EPSG:4979 (WGS 84) is a geographic CRS, in degrees of latitude and longitude: give a projected CRS of the "
       "site, such as its UTM zone"},
      {"EPSG:4978",
       "EPSG:4978 (WGS 84) is not a projected CRS: give a projected CRS of the site, such as its UTM zone"},
      {"EPSG:2053",
       "EPSG:2053 (Hartebeesthoek94 / Lo29) does not have an easting and a northing in one unit: give a projected "
       "CRS whose axes point east and north"},
      {"EPSG:99999", "EPSG:99999 is no CRS that PROJ knows (give one such as EPSG:32633)"},
      {"UTM33", "UTM33 is no CRS that PROJ knows (give one such as EPSG:32633)"},
      // A coordinate operation, not a CRS.
      {"EPSG:16033", "EPSG:16033 is no CRS that PROJ knows (give one such as EPSG:32633)"},
  };
  for (const auto &row : kRefused) {
    const std::variant<MapCrs, std::string> got = projectedCrs(row.id);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << row.id;
    EXPECT_EQ(std::get<std::string>(got), row.problem);
  }
}

TEST(ExportGeoreference, TheGeotiffsPlane) {
  job::Grid grid = gridOf(2, 0, 1, 2, 0, 1);
  grid.DZ = 0.2;
  grid.Z.clear();
  for (int k = 0; k < 5; ++k) grid.Z.push_back(k * 0.2 + 0.1);  // 0.1, 0.30000000000000004, ...
  grid.NZ = 5;
  grid.planK = 2;
  EXPECT_EQ(grid.Z[3], 0.7000000000000001);
  const struct {
    std::optional<double> z;
    int k;
  } kFound[]{{std::nullopt, 2}, {0.1, 0}, {0.3, 1}, {0.7, 3}, {0.7000000000000001, 3}, {0.9, 4}};
  for (const auto &row : kFound) EXPECT_EQ(planeIndex(grid, row.z, "case.INP"), row.k) << row.z.value_or(-1);
  for (double z : {0.8, 0.70001, -0.1, 1.1}) {
    try {
      planeIndex(grid, z, "case.INP");
      ADD_FAILURE() << z << " found a plane";
    } catch (const job::JobError &error) {
      EXPECT_EQ(std::string{error.what()}.rfind("case.INP: no grid plane at z = ", 0), 0u) << error.what();
      EXPECT_TRUE(std::string{error.what()}.ends_with(" (--plane): the planes run from z = 0.1 to 0.9 by DZ 0.2"))
          << error.what();
    }
  }
  const struct {
    double z, step;
    const char *name;
  } kNames[]{{0.7000000000000001, 0.2, "0.7"}, {6, 5, "6"}, {6.33, 5.33, "6.33"}, {-2.5, 1, "-2.5"},
             {1234.5678, 1e-5, "1234.5678"}, {0.30000000000000004, 0.2, "0.3"}};
  for (const auto &row : kNames) EXPECT_EQ(planeName(row.z, row.step), row.name) << row.z;
}

}  // namespace
}  // namespace kolvex::exporter
