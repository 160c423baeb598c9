import { describe, expect, it } from 'vitest';
import type { Setlist } from '../api';
import { song } from '../test/fakeNative';
import { refreshed, renamed } from './listEdits';
import { defaultRules } from './rules';

const list: Setlist[] = [
  { id: 'p', name: 'Plain', songIds: ['/x'] },
  { id: 'd', name: 'Rock', songIds: [], rules: { ...defaultRules, genres: ['Rock'] } },
];

describe('setlist list edits', () => {
  it.each([
    ['a new trimmed name', 'p', '  Warm up ', 'Warm up'],
    ['an empty name', 'p', '   ', null],
    ['the same name', 'p', 'Plain ', null],
    ['an unknown setlist', 'q', 'Other', null],
  ])('renames with %s', (_, id, text, name) => {
    expect(renamed(list, id, text)?.name ?? null).toBe(name);
  });

  it('matches a dynamic setlist afresh and leaves plain ones alone', () => {
    const songs = [song({ path: '/a', genre: 'Rock' }), song({ path: '/b', genre: 'Pop' })];
    expect(refreshed(list, 'd', songs)?.songIds).toEqual(['/a']);
    expect(refreshed(list, 'p', songs)).toBeNull();
  });
});
