// Keeps the game library non-empty before any component exists; replaced by the
// component registry.
