/** The current folders followed by the added ones, each path once, first occurrence kept. */
export function mergeFolders(current: readonly string[], added: readonly string[]): string[] {
  return [...new Set([...current, ...added])];
}

/**
 * Where downloads go: the stored folder while it is still a library folder,
 * otherwise the first library folder, otherwise nowhere.
 */
export function effectiveDownloadFolder(downloadPath: string, libraryPaths: readonly string[]): string | null {
  if (downloadPath !== '' && libraryPaths.includes(downloadPath)) return downloadPath;
  return libraryPaths[0] ?? null;
}
