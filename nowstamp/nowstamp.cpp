// nowstamp: prints the current time as whole seconds since the Unix epoch.
// Arguments are ignored; nothing is read and nothing goes to standard error.
// A failing clock shows as its error value, -1; the exit status is always 0.
#include <cstdio>
#include <ctime>

int main() {
  std::printf("%lld\n", static_cast<long long>(std::time(nullptr)));
  return 0;
}
