// The program's own exp, erfc and log, in plain double arithmetic in a fixed
// order, so that the 32-bit and the 64-bit builds return the same bits. Their
// tables come from tools/math-function-tables.cpp, with each piece's error.
#include "solution/math-functions.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "solution/double-double.h"
#include "solution/polynomial.h"

namespace kolvex::math {
namespace {

// Each function forms its result as an unevaluated sum hi + lo carrying about
// 60 bits and rounds it once at the end, so the error stays below 0.6 ulp
// (math-functions-test.cpp measures it against quad precision). The helpers
// are inlined into their callers: the operations and their order stay the
// same, only the calls go.
#define KOLVEX_INLINE [[gnu::always_inline]] inline

struct LogEntry {
  double c;
  double minusLogHi;
  double minusLogLo;
};

// One piece of x erfc(x) exp(x^2). The linear form (not the logarithm)
// converges fastest near 0.5, and the function varies by less than 7% on every
// piece, so the correction added to its leading value is small and its
// rounding harmless.
struct TailPiece {
  double mid;   // the polynomial's variable is x - mid, or 1/x^2 - mid past x = 4
  double h0Hi;  // the polynomial's value at mid, split in two
  double h0Lo;
  std::array<double, 11> c;  // c[k] multiplies (variable - mid)^(k+1)
};

// Begin of the tables written by tools/math-function-tables.cpp: edit the
// generator and run it with --update, not these lines; math-function-tables-test
// fails when they differ from its output. Every value is the double nearest to
// the true value (a pair hi + lo: the rest rounded again), computed to 512 bits
// or more. Each error is measured at 257 points of its range, the polynomial's
// coefficients taken as rounded here and evaluated exactly.
constexpr double kSixtyFourOverLn2 = 0x1.71547652b82fep+6;
constexpr double kLn2Over64Hi = 0x1.62e42ff000000p-7;  // 32 significant bits
constexpr double kLn2Over64Lo = -0x1.718432a1b0e26p-41;
constexpr double kLn2Hi = 0x1.62e42ff000000p-1;  // 32 significant bits
constexpr double kLn2Lo = -0x1.718432a1b0e26p-35;
constexpr double kTwoOverSqrtPiHi = 0x1.20dd750429b6dp+0;
constexpr double kTwoOverSqrtPiLo = 0x1.1ae3a914fed80p-56;

// exp: 2^(j/64) = hi + lo for j = 0..63, relative error at most 2^-107.6.
constexpr std::array<DoubleDouble, 64> kExp2Table{{
    {0x1.0000000000000p+0, 0x0.0p+0}, {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55}, {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54}, {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54}, {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55}, {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54}, {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54}, {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55}, {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55}, {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54}, {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55}, {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59}, {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56}, {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55}, {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54}, {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54}, {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54}, {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55}, {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55}, {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54}, {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54}, {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57}, {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56}, {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54}, {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54}, {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56}, {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55}, {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56}, {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55}, {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54}, {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54}, {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54}, {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
}};

// exp: exp(r) - 1 - r = r^2 P(r) on |r| <= ln2/128, P of degree 4 with the
// Taylor coefficients 1/k!; 1 + r + r^2 P(r) has relative error at most
// 2^-65.0 against exp(r).
constexpr std::array<double, 5> kExpSeries{
    0x1.0000000000000p-1, 0x1.5555555555555p-3, 0x1.5555555555555p-5,
    0x1.1111111111111p-7, 0x1.6c16c16c16c17p-10};

// log: {c, -log(c) = hi + lo}, c = 1/(1 + j/64) rounded, j = -19..27;
// relative error of hi + lo at most 2^-107.1.
constexpr std::array<LogEntry, 47> kLogTable{{
    {0x1.6c16c16c16c17p+0, -0x1.68ac83e9c6a15p-2, 0x1.acd8a9145ff44p-57},
    {0x1.642c8590b2164p+0, -0x1.522ae0738a3d7p-2, -0x1.3840b263acb43p-56},
    {0x1.5c9882b931057p+0, -0x1.3c25277333183p-2, -0x1.152d81af5713ap-56},
    {0x1.5555555555555p+0, -0x1.269621134db91p-2, -0x1.e0efadd9db02ap-56},
    {0x1.4e5e0a72f0539p+0, -0x1.1178e8227e47ap-2, -0x1.b8ce2d07f1cb7p-56},
    {0x1.47ae147ae147bp+0, -0x1.f991c6cb3b37ap-3, -0x1.ecca0cdf30143p-58},
    {0x1.4141414141414p+0, -0x1.d1037f2655e7bp-3, 0x1.3f3adb7b71cbcp-58},
    {0x1.3b13b13b13b14p+0, -0x1.a93ed3c8ad9e5p-3, -0x1.bcafa9de97202p-57},
    {0x1.3521cfb2b78c1p+0, -0x1.823c16551a3c0p-3, -0x1.6dcd318f4187ep-57},
    {0x1.2f684bda12f68p+0, -0x1.5bf406b543db0p-3, 0x1.1f5b44c0df7f7p-61},
    {0x1.29e4129e4129ep+0, -0x1.365fcb0159014p-3, -0x1.bea08d2dca256p-57},
    {0x1.2492492492492p+0, -0x1.1178e8227e47ap-3, 0x1.0e63a5f01c693p-58},
    {0x1.1f7047dc11f70p+0, -0x1.da7276384469ep-4, -0x1.401fa71733017p-58},
    {0x1.1a7b9611a7b96p+0, -0x1.9335e5d594988p-4, 0x1.478a85704ccb7p-58},
    {0x1.15b1e5f75270dp+0, -0x1.4d3115d207eacp-4, -0x1.da7d0b1e10b2fp-60},
    {0x1.1111111111111p+0, -0x1.08598b59e3a06p-4, 0x1.dd7009902bf32p-58},
    {0x1.0c9714fbcda3bp+0, -0x1.894aa149fb34bp-5, 0x1.2ba0b44cfaee5p-59},
    {0x1.0842108421084p+0, -0x1.0415d89e74440p-5, -0x1.c05cf1d753621p-59},
    {0x1.0410410410410p+0, -0x1.0205658935837p-6, -0x1.27c8e8416e717p-60},
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
    {0x1.f81f81f81f820p-1, 0x1.fc0a8b0fc03c4p-7, -0x1.83092c5964281p-62},
    {0x1.f07c1f07c1f08p-1, 0x1.f829b0e7832f8p-6, 0x1.33e3f04f1ef25p-60},
    {0x1.e9131abf0b767p-1, 0x1.77458f632dcffp-5, 0x1.8d3ca87b92968p-63},
    {0x1.e1e1e1e1e1e1ep-1, 0x1.f0a30c01162a8p-5, 0x1.85f325c5bbacdp-59},
    {0x1.dae6076b981dbp-1, 0x1.341d7961bd1d0p-4, -0x1.3599f227becbbp-58},
    {0x1.d41d41d41d41dp-1, 0x1.6f0d28ae56b4ep-4, -0x1.20db323097324p-59},
    {0x1.cd85689039b0bp-1, 0x1.a926d3a4ad562p-4, -0x1.d7a16eab1e2adp-59},
    {0x1.c71c71c71c71cp-1, 0x1.e27076e2af2eap-4, -0x1.61578001e015ap-60},
    {0x1.c0e070381c0e0p-1, 0x1.0d77e7cd08e5bp-3, 0x1.9a5dc5e9030adp-57},
    {0x1.bacf914c1bad0p-1, 0x1.29552f81ff521p-3, 0x1.301771c407dc0p-57},
    {0x1.b4e81b4e81b4fp-1, 0x1.44d2b6ccb7d1cp-3, 0x1.7d3d950f87e23p-59},
    {0x1.af286bca1af28p-1, 0x1.5ff3070a793d6p-3, -0x1.bc60efafc6f6cp-58},
    {0x1.a98ef606a63bep-1, 0x1.7ab890210d907p-3, -0x1.1072534a57e7dp-57},
    {0x1.a41a41a41a41ap-1, 0x1.9525a9cf456b6p-3, -0x1.26fb3e2b1d1dap-57},
    {0x1.9ec8e951033d9p-1, 0x1.af3c94e80bff3p-3, 0x1.a3398064df33ep-57},
    {0x1.999999999999ap-1, 0x1.c8ff7c79a9a20p-3, -0x1.4f689f8434011p-57},
    {0x1.948b0fcd6e9e0p-1, 0x1.e27076e2af2e8p-3, -0x1.61578001e015ep-59},
    {0x1.8f9c18f9c18fap-1, 0x1.fb9186d5e3e29p-3, 0x1.355519b0de535p-57},
    {0x1.8acb90f6bf3aap-1, 0x1.0a324e27390e2p-2, 0x1.bdcfde8061c03p-56},
    {0x1.8618618618618p-1, 0x1.1675cababa60fp-2, 0x1.ce63eab883727p-61},
    {0x1.8181818181818p-1, 0x1.22941fbcf7966p-2, -0x1.dbd7ac258a2bdp-58},
    {0x1.7d05f417d05f4p-1, 0x1.2e8e2bae11d31p-2, -0x1.1e99b72bd7bf2p-57},
    {0x1.78a4c8178a4c8p-1, 0x1.3a64c556945eap-2, 0x1.cbcd735d03424p-60},
    {0x1.745d1745d1746p-1, 0x1.4618bc21c5ec2p-2, -0x1.7a42642661c62p-61},
    {0x1.702e05c0b8170p-1, 0x1.51aad872df82ep-2, -0x1.d8db0a7cc1543p-56},
    {0x1.6c16c16c16c17p-1, 0x1.5d1bdbf5809cap-2, -0x1.7dc9c7c23801fp-56},
    {0x1.6816816816817p-1, 0x1.686c81e9b14adp-2, 0x1.710af840538e3p-56},
}};

// log: log(1 + r) - r = r^2 P(r) on |r| <= 0.01111, P of degree 8 with the Taylor
// coefficients (-1)^(k+1)/k; r + r^2 P(r) has relative error at most 2^-67.5
// against log(1 + r).
constexpr std::array<double, 9> kLogSeries{
    -0x1.0000000000000p-1, 0x1.5555555555555p-2, -0x1.0000000000000p-2,
    0x1.999999999999ap-3, -0x1.5555555555555p-3, 0x1.2492492492492p-3,
    -0x1.0000000000000p-3, 0x1.c71c71c71c71cp-4, -0x1.999999999999ap-4};

// erfc below 0.5: erf(x)/x - 2/sqrt(pi) = s Q(s), s = x^2 <= 1/4, Q of degree 8
// interpolating at the 9 Chebyshev nodes of [0, 1/4]: x (2/sqrt(pi) + s Q(s))
// has absolute error at most 2^-58.8 and relative error at most 2^-57.9
// against erf(x).
constexpr std::array<double, 9> kErfSmall{
    -0x1.812746b0379e7p-2, 0x1.ce2f21a042bcfp-4, -0x1.b82ce31286cbcp-6,
    0x1.565bcd0d2ff6ep-8, -0x1.c02db335c071dp-11, 0x1.f9a2dd9e25187p-14,
    -0x1.f4c2b861c2c9cp-17, 0x1.b7f36af42c55ep-20, -0x1.3d8e8315e4ddep-23};

// erfc from 0.5 to 27.3: x erfc(x) exp(x^2) = h0 + v P(v), v = x - mid, or
// v = 1/x^2 - mid from x = 4 on; each piece interpolates at the 12 Chebyshev
// nodes of its range (P of degree 10, h0 = h0Hi + h0Lo the polynomial's value
// at mid). The relative error of h0 + v P(v) is given for each piece.
constexpr std::array<TailPiece, 19> kTail{{
    // [0.5, 0.625), v = x - mid: relative error 2^-57.9
    {0x1.2000000000000p-1, 0x1.50f58e85bd79bp-2, -0x1.2052f543c9e4bp-57,
     {0x1.482bd9fad9ed0p-2, -0x1.28f20c681152ap-2, 0x1.b1a22aa7a6dc0p-3, -0x1.11f7c9e0effc4p-3,
      0x1.36590fcf3aa72p-4, -0x1.41f7dd16e6c34p-5, 0x1.364eb299537c0p-6, -0x1.18b07949f70e0p-7,
      0x1.e044fa0264aa1p-9, -0x1.879c124da5d35p-10, 0x1.30bacf496ecc7p-11}},
    // [0.625, 0.75), v = x - mid: relative error 2^-61.6
    {0x1.6000000000000p-1, 0x1.75bbac0f70662p-2, 0x1.00cb5e46d1b8ep-56,
     {0x1.071da7f78298dp-2, -0x1.c63430ef388bep-3, 0x1.3e0e0ed6b5f18p-3, -0x1.82f141b603701p-4,
      0x1.a74a9fefb68a3p-5, -0x1.a9196861611afp-6, 0x1.8d62a93591932p-7, -0x1.5d39dfe4d0494p-8,
      0x1.22ad50bdc4e08p-9, -0x1.cdb8f7d3a1091p-11, 0x1.5e5d9c6a6c969p-12}},
    // [0.75, 0.875), v = x - mid: relative error 2^-60.5
    {0x1.a000000000000p-1, 0x1.935cd3f79c75ap-2, 0x1.e5df718632dc6p-57,
     {0x1.aa32b83507192p-3, -0x1.5f2f2297c61b9p-3, 0x1.d7f26045a23f1p-4, -0x1.148461ae1372bp-4,
      0x1.2435ed947bd99p-5, -0x1.1c25886814418p-6, 0x1.01b06205a7eb2p-7, -0x1.b81aee117d166p-9,
      0x1.64735c31523b9p-10, -0x1.13c8a88b0d339p-11, 0x1.98319a6346250p-13}},
    // [0.875, 1), v = x - mid: relative error 2^-60.0
    {0x1.e000000000000p-1, 0x1.ab78924a4afd0p-2, 0x1.da8f368e8c77ap-59,
     {0x1.5c775dfc44978p-3, -0x1.125976dba1748p-3, 0x1.61fee765ff5d7p-4, -0x1.8fba4404b9acbp-5,
      0x1.98321bc873489p-6, -0x1.80711b795e13bp-7, 0x1.524f5c6e88964p-8, -0x1.18c76cb3ecd55p-9,
      0x1.baa30d3744898p-11, -0x1.4daa0b8638525p-12, 0x1.e1b6869e27d42p-14}},
    // [1, 1.25), v = x - mid: relative error 2^-60.1
    {0x1.2000000000000p+0, 0x1.c7d81cae772ecp-2, -0x1.f58d5e04fbabbp-56,
     {0x1.05e72521ca1b8p-3, -0x1.81ce5742db3c1p-4, 0x1.d4e711a2df999p-5, -0x1.f54cf4daee393p-6,
      0x1.e6a27a1a1f751p-7, -0x1.b51adfe7f40aap-8, 0x1.6fd9a5cff9842p-9, -0x1.24a10266dbadfp-10,
      0x1.bb100272b7113p-12, -0x1.429d5baaf74f6p-13, 0x1.c0ab61e570294p-15}},
    // [1.25, 1.5), v = x - mid: relative error 2^-59.6
    {0x1.6000000000000p+0, 0x1.e35c5120f3233p-2, -0x1.5b36739cf5536p-57,
     {0x1.701342cbcea7bp-4, -0x1.f1b496c58c5c2p-5, 0x1.17eba60d31fd4p-5, -0x1.16b76f5fe0bacp-6,
      0x1.fa816ffb4d4b4p-8, -0x1.ab989bfb85dfbp-9, 0x1.535f58381eba5p-10, -0x1.feb84e4f87562p-12,
      0x1.6ea1a63551ad6p-13, -0x1.fb2ba35da10d8p-15, 0x1.4fd7a255af1c6p-16}},
    // [1.5, 1.75), v = x - mid: relative error 2^-61.3
    {0x1.a000000000000p+0, 0x1.f6f67062ed207p-2, 0x1.01d1788b747b0p-56,
     {0x1.0a15ac2adab35p-4, -0x1.4b812acb1e0cdp-5, 0x1.5a142948a9b36p-6, -0x1.41a259b234233p-7,
      0x1.12087790000d9p-8, -0x1.b37db5d994046p-10, 0x1.465ecd3f39170p-11, -0x1.d10d5e884789bp-13,
      0x1.3cdd3954111d2p-14, -0x1.a0b7e6c243dd7p-16, 0x1.06f71f37781d1p-17}},
    // [1.75, 2), v = x - mid: relative error 2^-60.3
    {0x1.e000000000000p+0, 0x1.02a71cf7aa438p-1, 0x1.ad8bc49e6904ep-55,
     {0x1.8a6efeed233adp-5, -0x1.c675c72698b6bp-6, 0x1.b99589d40f242p-7, -0x1.7fec5b4e9f170p-8,
      0x1.33488ab222611p-9, -0x1.cc589675135b7p-11, 0x1.4631c4cfb5d91p-12, -0x1.b89a0ed59fe57p-14,
      0x1.1d37556b97bf5p-15, -0x1.64efbf86fa7dap-17, 0x1.ad9fd2ed550c9p-19}},
    // [2, 2.25), v = x - mid: relative error 2^-60.1
    {0x1.1000000000000p+1, 0x1.08067dc6cf15bp-1, 0x1.b55dbd1ef151ep-60,
     {0x1.2adaf7aaf55e1p-5, -0x1.3f9b32c015789p-6, 0x1.21decee0edf8ep-7, -0x1.d89e1f6f24937p-9,
      0x1.64080613879c5p-10, -0x1.f79efe36bd061p-12, 0x1.51e0867cc5ee7p-13, -0x1.b1247b6e89dbap-15,
      0x1.0aabd1f5d85d6p-16, -0x1.3de23059b67cdp-18, 0x1.6d35baf82e1a7p-20}},
    // [2.25, 2.5), v = x - mid: relative error 2^-62.6
    {0x1.3000000000000p+1, 0x1.0c228a3adbee2p-1, -0x1.36eaaf02e4e0bp-58,
     {0x1.cdc880a056a24p-6, -0x1.cbfd01ad48d66p-7, 0x1.8680d28749381p-8, -0x1.2b30bb221ccd3p-9,
      0x1.a916e968465f5p-11, -0x1.1c59cbbcff1e1p-12, 0x1.69c345b0f3da0p-14, -0x1.b8b34cc803aadp-16,
      0x1.02569d132d7eap-17, -0x1.25a1ce50519d0p-19, 0x1.424911088d33ap-21}},
    // [2.5, 2.75), v = x - mid: relative error 2^-62.6
    {0x1.5000000000000p+1, 0x1.0f563d5448b00p-1, 0x1.5f564cabc2402p-56,
     {0x1.6afd3ba3fa642p-6, -0x1.51ea5ed3a0d99p-7, 0x1.0d40a2ab36977p-8, -0x1.84a3f9107954ep-10,
      0x1.04dd660a3cf64p-11, -0x1.4a9f6b21573cap-13, 0x1.8f693469a5bbdp-15, -0x1.cef665c2c1858p-17,
      0x1.02b21edbfe044p-18, -0x1.18aa3f30782ccp-20, 0x1.269253dfeeea4p-22}},
    // [2.75, 3), v = x - mid: relative error 2^-61.2
    {0x1.7000000000000p+1, 0x1.11df740171694p-1, -0x1.320c22919456fp-55,
     {0x1.21c23afa33c47p-6, -0x1.f9c75c7afa434p-8, 0x1.7b404aa4decc7p-9, -0x1.0265755899f2ep-10,
      0x1.4861a8624bc84p-12, -0x1.8af0d888e1254p-14, 0x1.c5b48a0fc19bbp-16, -0x1.f50a14dd02baep-18,
      0x1.0b30bdffc0f89p-19, -0x1.14ff3a4cc1b11p-21, 0x1.1643aa4ee2b81p-23}},
    // [3, 3.25), v = x - mid: relative error 2^-62.6
    {0x1.9000000000000p+1, 0x1.13e934e51dfdcp-1, -0x1.1b74f38da5887p-57,
     {0x1.d503e1d20090ep-7, -0x1.80e7dbab3588ap-8, 0x1.104973fea3350p-9, -0x1.5f097e99a0a75p-11,
      0x1.a71c26f4f18ffp-13, -0x1.e3addd4ef127fp-15, 0x1.089499c406a82p-16, -0x1.16bcd155b2466p-18,
      0x1.1c0c3ebf42ca0p-20, -0x1.19b17d80c4452p-22, 0x1.0f1ea9d97a380p-24}},
    // [3.25, 3.5), v = x - mid: relative error 2^-62.6
    {0x1.b000000000000p+1, 0x1.15920b5a31b27p-1, 0x1.aaf60c9ff7249p-55,
     {0x1.804cc15714188p-7, -0x1.296390ec3cb53p-8, 0x1.8de5f26a7e652p-10, -0x1.e655e58906eecp-12,
      0x1.167caab7fdfebp-13, -0x1.2f15118139e7bp-15, 0x1.3c3b6fad45f70p-17, -0x1.3e3c15ad69e47p-19,
      0x1.3638b4fd11d53p-21, -0x1.269f182ebe04ep-23, 0x1.0ff157cf7deddp-25}},
    // [3.5, 3.75), v = x - mid: relative error 2^-63.4
    {0x1.d000000000000p+1, 0x1.16f00ebd66bb7p-1, -0x1.12579fc977b9dp-57,
     {0x1.3e68313870541p-7, -0x1.d1e5c3d39a01ap-9, 0x1.276b01ef6f988p-10, -0x1.57019bb5f6936p-12,
      0x1.75e85528e40a8p-14, -0x1.840537e72a8c3p-16, 0x1.82a91bab3dbc8p-18, -0x1.74297ee272004p-20,
      0x1.5b733e45e0d6bp-22, -0x1.3c595af1b16a1p-24, 0x1.184ecaeba074ap-26}},
    // [3.75, 4), v = x - mid: relative error 2^-62.2
    {0x1.f000000000000p+1, 0x1.18137f465bbc2p-1, -0x1.ffd533eba6524p-58,
     {0x1.0a7a05d3387a8p-7, -0x1.7188215209f9fp-9, 0x1.bd21af8e75e66p-11, -0x1.ebe6fd85ada04p-13,
      0x1.ff42256a118aep-15, -0x1.faac50fe8a771p-17, 0x1.e2df91c11947ap-19, -0x1.bd15c4c8c6751p-21,
      0x1.8e6b517cfbce8p-23, -0x1.5c26129b6c0a8p-25, 0x1.286cae35ddae4p-27}},
    // [4, 5.657), v = 1/x^2 - mid: relative error 2^-63.7
    {0x1.8000000000000p-5, 0x1.1a85cc3cac027p-1, 0x1.b08359e3a51a6p-55,
     {-0x1.fc472a2cfde6bp-3, 0x1.3e2e822fd69c4p-2, -0x1.3634bedea4021p-1, 0x1.8dedd7b325e7dp+0,
      -0x1.35e4c45d8fbe4p+2, 0x1.17b033cbd7a04p+4, -0x1.1bdd0dde4c161p+6, 0x1.3d38c9623d6c3p+8,
      -0x1.8087b826c21eap+10, 0x1.ffd8bb9f080cbp+12, -0x1.62456d722053bp+15}},
    // [5.657, 8), v = 1/x^2 - mid: relative error 2^-61.2
    {0x1.8000000000000p-6, 0x1.1d97acfc51e07p-1, 0x1.a14052b9d0850p-55,
     {-0x1.0e2a9e0ff5b61p-2, 0x1.6fc850446110ep-2, -0x1.9133b879c2dccp-1, 0x1.27341bed6700ep+1,
      -0x1.0d9834555956dp+3, 0x1.22f96c1a26564p+5, -0x1.676b3c5b098e8p+7, 0x1.f0bbfe311e943p+9,
      -0x1.79b696a541159p+12, 0x1.3b220b744c6e1p+15, -0x1.1853c7495fd1cp+18}},
    // [8, 27.3), v = 1/x^2 - mid: relative error 2^-61.7
    {0x1.15fbbf61f07ebp-7, 0x1.1fa7b2180e14ap-1, -0x1.7ac4c92416311p-59,
     {-0x1.19bd0accdba49p-2, 0x1.9744c4d3aad90p-2, -0x1.e2e95ba4b0fabp-1, 0x1.8aad0eafc862ap+1,
      -0x1.98809f4e5fc93p+3, 0x1.fd2f7a0462f4ap+5, -0x1.71a62bc1314a5p+8, 0x1.3142d60c69addp+11,
      -0x1.19c39eadc3acdp+14, 0x1.228a9309a6e81p+17, -0x1.4322eec3ea526p+20}},
}};
// End of the generated tables.

// exp(aHi + aLo) for |aHi| < 746. Reduction a = (64 m + j) ln2/64 + r with
// |r| <= ln2/128; kd * kLn2Over64Hi is exact for |k| < 2^21 and the difference
// with aHi is exact by Sterbenz's lemma, so r is known to about 2^-75.
KOLVEX_INLINE Scaled expCore(double aHi, double aLo) {
  constexpr double kRoundingShift = 0x1.8p52;  // adding and removing it rounds to an integer
  double kd = (aHi * kSixtyFourOverLn2 + kRoundingShift) - kRoundingShift;
  int k = static_cast<int>(kd);
  double rHi = aHi - kd * kLn2Over64Hi;
  double rLo = aLo - kd * kLn2Over64Lo;
  double r = rHi + rLo;
  double q = (r * r) * horner(kExpSeries, r);  // exp(r) - 1 - r
  double p = rHi + (rLo + q);  // exp(r) - 1, |p| < 2^-7
  const DoubleDouble &t = kExp2Table[static_cast<std::size_t>(k & 63)];
  return {t.hi, t.hi * p + (t.lo + t.lo * p), k >> 6};
}

// erfc(x) for 0.5 <= x < 27.3 as exp(-x^2) * H(x) / x with H from kTail.
KOLVEX_INLINE Scaled erfcTail(double x) {
  DoubleDouble xx = twoProduct(x, x);  // x^2 exactly: exp(-x^2) amplifies any error by x^2
  Scaled ex = expCore(-xx.hi, -xx.lo);
  DoubleDouble e = fastTwoSum(ex.hi, ex.lo);  // expCore's low part is up to 1% of the value
  double inv = 1.0 / x;
  std::size_t i;
  double v;
  if (x < 1.0) {
    i = static_cast<std::size_t>((x - 0.5) * 8.0);
    v = x - kTail[i].mid;
  } else if (x < 4.0) {
    i = 4 + static_cast<std::size_t>((x - 1.0) * 4.0);
    v = x - kTail[i].mid;
  } else {
    i = x < 0x1.6a09e667f3bcdp+2 ? 16 : x < 8.0 ? 17 : 18;
    v = inv * inv - kTail[i].mid;
  }
  const TailPiece &piece = kTail[i];
  double p = v * horner(piece.c, v);
  // (e.hi + e.lo) * (h0Hi + h0Lo + p): the product e.lo * p is below 2^-60.
  DoubleDouble r0 = twoProduct(e.hi, piece.h0Hi);
  DoubleDouble r = fastTwoSum(r0.hi, r0.lo + (e.hi * (piece.h0Lo + p) + e.lo * piece.h0Hi));
  // Divide by x: the remainder of the leading quotient corrects it, so the
  // quotient by the rounded 1/x costs no accuracy.
  double qHi = r.hi * inv;
  DoubleDouble back = twoProduct(qHi, x);
  double qLo = (((r.hi - back.hi) - back.lo) + r.lo) * inv;
  return {qHi, qLo, ex.m};
}

// erf(x) for |x| < 0.5 as x * 2/sqrt(pi) + x * s * Q(s): the leading product
// is kept exact as hi + lo, so only the small rest (< 0.05) carries rounding.
// Every part is odd in x: erf(-x) is the same three parts negated, exactly.
struct SmallErf {
  double hi, lo, rest;
};

KOLVEX_INLINE SmallErf erfSmall(double x) {
  double s = x * x;
  double q = horner(kErfSmall, s);
  DoubleDouble y = twoProduct(x, kTwoOverSqrtPiHi);
  return {y.hi, y.lo, x * (kTwoOverSqrtPiLo + s * q)};
}

KOLVEX_INLINE double oneMinus(const SmallErf &e) {
  DoubleDouble d = fastTwoSum(1.0, -e.hi);
  return d.hi + (d.lo - (e.lo + e.rest));
}

// 2 - erfc(x) for 0.5 <= x <= 6 from erfc's tail at x: erfc(-x).
KOLVEX_INLINE double reflectedTail(const Scaled &t) {
  double scale = powerOfTwo(t.m);  // t.m > -60 here
  DoubleDouble d = fastTwoSum(2.0, -(t.hi * scale));
  return d.hi + (d.lo - t.lo * scale);
}

}  // namespace

double exp(double x) {
  if (x != x) return x + x;
  // ln(DBL_MAX) = 709.78; between it and 709.8 scaleResult overflows to inf.
  if (x > 709.8) return std::numeric_limits<double>::infinity();
  // exp(-708.4) is about the smallest normal double; below that the result is 0.
  if (x < -709.0) return 0.0;
  Scaled e = expCore(x, 0.0);
  return scaleResult(e.hi + e.lo, e.m);
}

double erfc(double x) {
  double ax = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63));
  if (ax < 0.5) return oneMinus(erfSmall(x));
  if (x != x) return x + x;
  if (x < 0.0) {
    // erfc(6) < 2^-55: 2 - erfc(-x) rounds to 2 from there on.
    if (x < -6.0) return 2.0;
    return reflectedTail(erfcTail(ax));
  }
  // erfc(26.55) is about the smallest normal double; past 27.3 only 0 remains.
  if (x >= 27.3) return 0.0;
  Scaled t = erfcTail(x);
  return scaleResult(t.hi + t.lo, t.m);
}

ErfcPair erfcBothSigns(double a) {
  if (!(a >= 0.0 && a < 27.3)) return {erfc(a), erfc(-a)};
  if (a < 0.5) {
    const SmallErf e = erfSmall(a);
    return {oneMinus(e), oneMinus({-e.hi, -e.lo, -e.rest})};
  }
  Scaled t = erfcTail(a);
  return {scaleResult(t.hi + t.lo, t.m), a > 6.0 ? 2.0 : reflectedTail(t)};
}

// Below 0.5 erf is the small rest added to its exact leading product; from
// 0.5 on erfc is the tail, at most 0.48, and erf = 1 - erfc loses nothing.
ErfPair erfAndErfc(double a) {
  if (a != a) return {a + a, a + a};
  if (a < 0.5) {
    const SmallErf e = erfSmall(a);
    return {e.hi + (e.lo + e.rest), oneMinus(e)};
  }
  if (a >= 27.3) return {1.0, 0.0};
  Scaled t = erfcTail(a);
  const double c = scaleResult(t.hi + t.lo, t.m);
  if (a > 6.0) return {1.0, c};  // erfc(6) < 2^-55: 1 - erfc rounds to 1
  const double scale = powerOfTwo(t.m);
  DoubleDouble d = fastTwoSum(1.0, -(t.hi * scale));
  return {d.hi + (d.lo - t.lo * scale), c};
}

double log(double x) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  int exponent = static_cast<int>((bits >> 52) & 0x7ff);
  // A subnormal argument counts as zero, as the run's denormals-are-zero mode
  // reads it in every other operation.
  if (exponent == 0) return -std::numeric_limits<double>::infinity();
  if (bits >> 63) return x != x ? x + x : std::numeric_limits<double>::quiet_NaN();
  if (exponent == 0x7ff) return x + x;  // +inf stays +inf, NaN stays NaN
  // x = 2^k * z with sqrt(2)/2 <= z < sqrt(2), so that log z never cancels k ln 2.
  int k = exponent - 1023;
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t zExponent = 1023;
  if (mantissa >= 0x6a09e667f3bcdu) {
    zExponent = 1022;
    ++k;
  }
  double z = std::bit_cast<double>((zExponent << 52) | mantissa);
  // z * c - 1 is exact as hi + lo, |r| < 0.0112; c = 1 near z = 1, where the
  // result is r itself to full relative precision.
  int j = static_cast<int>((z - 1.0) * 64.0 + 64.5) - 64;
  const LogEntry &entry = kLogTable[static_cast<std::size_t>(j + 19)];
  DoubleDouble zc = twoProduct(z, entry.c);
  double rHi = zc.hi - 1.0;
  double rLo = zc.lo;
  double r = rHi + rLo;
  double rest = rLo + (r * r) * horner(kLogSeries, r);  // log(1 + r) - r + rLo
  double kd = k;
  DoubleDouble s1 = twoSum(kd * kLn2Hi, entry.minusLogHi);
  DoubleDouble s2 = twoSum(s1.hi, rHi);
  return s2.hi + ((s1.lo + s2.lo) + ((kd * kLn2Lo + entry.minusLogLo) + rest));
}

}  // namespace kolvex::math
