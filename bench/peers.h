// The peers' headers, each included when its library is installed (the
// build defines ZK_BENCH_RE2 and ZK_BENCH_PCRE2 then); a benchmark of a
// missing peer reports itself skipped.
#pragma once

#ifdef ZK_BENCH_RE2
#include <re2/re2.h>
#endif
#ifdef ZK_BENCH_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif
