import { describe, expect, it } from 'vitest';
import { effectiveDownloadFolder, mergeFolders } from './folders';

describe('mergeFolders', () => {
  it.each([
    { current: [], added: ['/a'], merged: ['/a'] },
    { current: ['/a', '/b'], added: ['/c'], merged: ['/a', '/b', '/c'] },
    { current: ['/a', '/b'], added: ['/b', '/a'], merged: ['/a', '/b'] },
    { current: ['/a'], added: ['/c', '/b', '/c'], merged: ['/a', '/c', '/b'] },
    // Paths are compared as sent: no normalisation.
    { current: ['/a'], added: ['/a/', '/A'], merged: ['/a', '/a/', '/A'] },
  ])('$current + $added', ({ current, added, merged }) => {
    expect(mergeFolders(current, added)).toEqual(merged);
  });
});

describe('effectiveDownloadFolder', () => {
  it.each([
    { stored: '', folders: [], effective: null },
    { stored: '/gone', folders: [], effective: null },
    { stored: '', folders: ['/a', '/b'], effective: '/a' },
    { stored: '/b', folders: ['/a', '/b'], effective: '/b' },
    { stored: '/gone', folders: ['/a', '/b'], effective: '/a' },
  ])('stored "$stored" with $folders', ({ stored, folders, effective }) => {
    expect(effectiveDownloadFolder(stored, folders)).toBe(effective);
  });
});
