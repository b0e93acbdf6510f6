// The demo module's program file: prints what it is, so an installed copy can be tried by hand.
#include <cstdio>

int main()
{
    std::puts("Velmorix demo module 1.0");
    return 0;
}
