# The piece at the root of regex/syntax, above the parser and the translator:
# the display of parse and translation errors.
zk_library(syntax_error SOURCES error.cpp DEPS zk_syntax_ast zk_syntax_translate)
zk_test(syntax_error_test SOURCES error_test.cpp DEPS zk_syntax_error)

# Pattern text through parsing, translation and the display of any error.
zk_fuzz(syntax_translate_fuzz SOURCES translate_fuzz.cpp DEPS zk_syntax_error)
