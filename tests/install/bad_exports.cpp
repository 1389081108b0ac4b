// A shared library that breaks the export rule: a C++ name.
namespace fixture {
extern const int internal_table[4] = {1, 2, 3, 4};
}
extern "C" int crypto_fixture_ok(void) { return fixture::internal_table[0]; }
