import { describe, expect, it } from 'vitest';
import { difficultyList, instrumentLabel, instrumentSet, litPips } from './instruments';

describe('instrumentSet', () => {
  it.each([
    [{}, []],
    [{ guitar: 3, bass: -1, drums: 0 }, ['guitar', 'drums']],
    [{ GuitarCoop: 2, Real_Drums: 5, harm: 1 }, ['guitar_coop', 'drums_real', 'vocals_harm']],
    [{ kazoo: 4, guitar_ghl: -1 }, []],
  ])('%j', (difficulties, keys) => {
    expect([...instrumentSet(difficulties)].sort()).toEqual([...keys].sort());
  });
});

describe('difficultyList', () => {
  it('keeps the highest tier per instrument in display order', () => {
    expect(
      difficultyList({ vocals: 2, real_guitar_22: 6, proguitar: 4, guitar: 0, drums: -1, kazoo: 3 }),
    ).toEqual([
      { key: 'guitar', label: 'Guitar', tier: 0 },
      { key: 'real_guitar', label: 'Pro Guitar', tier: 6 },
      { key: 'vocals', label: 'Vocals', tier: 2 },
    ]);
  });

  it('labels an unknown key by itself', () => {
    expect(instrumentLabel('kazoo')).toBe('kazoo');
  });
});

describe('litPips', () => {
  it.each([
    [-1, 0],
    [0, 0],
    [3, 3],
    [6, 6],
    [9, 6],
  ])('tier %i lights %i', (tier, lit) => {
    expect(litPips(tier)).toBe(lit);
  });
});
