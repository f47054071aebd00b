// Builds the precompiled headers the other targets reuse.
