# The two NFA simulations that resolve capture groups: the PikeVM, which
# never fails, and the bounded backtracker, faster on short spans. Both hold
# an optional prefilter handle.
zk_library(regex_pikevm SOURCES pikevm.cpp prefilter_setting.h
           DEPS zk_regex_nfa zk_regex_meta_prefilter zk_regex_util zk_platform)
zk_library(regex_backtrack SOURCES backtrack.cpp
           DEPS zk_regex_pikevm zk_regex_nfa zk_regex_meta_prefilter zk_regex_util zk_platform)

# The one-pass DFA: anchored capture searches in one forward scan for NFAs
# in which at most one path goes on at every position.
zk_library(regex_onepass SOURCES onepass.cpp
           DEPS zk_regex_nfa zk_regex_util zk_syntax_hir zk_platform)
zk_test(regex_onepass_test SOURCES onepass_test.cpp onepass_differential_test.cpp
        DEPS zk_regex_onepass zk_regex_pikevm zk_syntax_translate)

zk_test(regex_nfa_engines_test
  SOURCES pikevm_test.cpp backtrack_test.cpp engines_differential_test.cpp
  DEPS zk_regex_pikevm zk_regex_backtrack zk_syntax_translate)

# The deep-pattern searches again under a 512 KiB stack: an engine that
# recursed per nesting level would overflow it.
if(ZK_TESTS)
  add_test(NAME regex_nfa_engines_deep_small_stack
           COMMAND sh -c "ulimit -s 512 && exec \"$0\" --gtest_filter='EnginesDeep.*'"
                   $<TARGET_FILE:regex_nfa_engines_test>)
  set_tests_properties(regex_nfa_engines_deep_small_stack PROPERTIES LABELS unit)
endif()

# The same engines against two outside engines on their common syntax; the
# outside engines are linked into this test only (scripts/setup installs
# them).
if(ZK_TESTS)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZK_ORACLE_RE2 REQUIRED IMPORTED_TARGET re2)
  pkg_check_modules(ZK_ORACLE_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
  zk_test(regex_nfa_engines_oracle_test SOURCES engines_oracle_test.cpp
          DEPS zk_regex_pikevm zk_regex_backtrack zk_regex_onepass zk_syntax_translate
               PkgConfig::ZK_ORACLE_RE2 PkgConfig::ZK_ORACLE_PCRE2)
endif()

# Both engines against the brute-force reference on small inputs, and the
# one-pass DFA against the PikeVM.
zk_fuzz(regex_nfa_engines_fuzz SOURCES engines_fuzz.cpp
        DEPS zk_regex_pikevm zk_regex_backtrack zk_regex_onepass zk_syntax_translate)
