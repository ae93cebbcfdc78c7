// The product's version, from the repository's VERSION file at build time.
export const APP_VERSION = __TORMO_VERSION__
