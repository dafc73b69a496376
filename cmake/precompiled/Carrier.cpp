// Carries a precompiled header that other targets reuse; it compiles nothing of its own.
