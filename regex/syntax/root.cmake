# The pieces at the root of regex/syntax: UTF-8 sequences of scalar ranges.
zk_library(syntax SOURCES utf8.cpp)

zk_test(utf8_test SOURCES utf8_test.cpp DEPS zk_syntax)
