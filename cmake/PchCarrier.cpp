// Carrier of a precompiled header that other targets reuse. A program carrier is linked
// before its header is reused, so it needs an entry point unless a library gives it one.
#ifdef ZUN_PCH_CARRIER_MAIN
int main() { return 0; }
#endif
