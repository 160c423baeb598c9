import { describe, expect, it } from 'vitest';
import { song } from '../test/fakeNative';
import { defaultRules, evaluate, readRules, rulesEmpty, type Rules } from './rules';

const library = [
  song({ path: '/a', genre: 'Rock', year: '1985', icon: 'Harmonix', charter: '<b>Ann</b> ', songLengthMs: 200_000, difficulties: { guitar: 4, guitar_coop: 2 } }),
  song({ path: '/b', genre: 'heavy metal', year: '1999', icon: 'harmonix', charter: 'Bob', songLengthMs: 300_000, difficulties: { guitarcoop: 3, drums: -1 } }),
  song({ path: '/c', genre: 'Pop', year: '', icon: '', charter: 'Ann', songLengthMs: 90_000, difficulties: { drums: 6 } }),
  song({ path: '/d', genre: 'Rock', year: '2004 (remaster)', icon: 'other', charter: 'Cy', songLengthMs: 0, difficulties: { guitar: 0 } }),
];

const rules = (fields: Partial<Rules>): Rules => ({ ...defaultRules, ...fields });

describe('dynamic setlist rules', () => {
  it.each<[string, Partial<Rules>, string[]]>([
    ['no rules keep all, in library order', {}, ['/a', '/b', '/c', '/d']],
    ['canonical genre', { genres: ['Heavy Metal'] }, ['/b']],
    ['decade', { decades: ['1980s', '2000s'] }, ['/a', '/d']],
    ['year range uses the leading number; no year fails', { yearMin: 1990 }, ['/b', '/d']],
    ['year maximum', { yearMax: 1999 }, ['/a', '/b']],
    ['source ignores case', { sources: ['HARMONIX'] }, ['/a', '/b']],
    ['charter is compared without tags, exactly', { charters: ['Ann'] }, ['/a', '/c']],
    ['instrument uses the exact key, tier 0 counts', { instrument: 'guitar' }, ['/a', '/d']],
    ['no alias lookup for the instrument', { instrument: 'guitar_coop' }, ['/a']],
    ['negative tiers are absent parts', { instrument: 'drums' }, ['/c']],
    ['difficulty bounds', { instrument: 'guitar', diffMin: 1, diffMax: 4 }, ['/a']],
    ['length bounds in seconds', { lengthMinSec: 100, lengthMaxSec: 250 }, ['/a']],
    ['limit cuts in library order', { genres: ['Rock', 'Heavy Metal'], limit: 2 }, ['/a', '/b']],
    ['limit 0 does not cut', { limit: 0 }, ['/a', '/b', '/c', '/d']],
  ])('%s', (_, fields, ids) => {
    expect(evaluate(library, rules(fields))).toEqual(ids);
  });

  it('treats only the limit and difficulty bounds as empty rules', () => {
    expect(rulesEmpty(rules({ limit: 5, diffMin: 2, diffMax: 3 }))).toBe(true);
    expect(rulesEmpty(rules({ instrument: 'drums' }))).toBe(false);
    expect(rulesEmpty(rules({ lengthMaxSec: 0 }))).toBe(false);
  });

  it('reads stored rules defensively', () => {
    expect(readRules(null)).toBeNull();
    expect(readRules({ genres: ['Rock', 3], yearMin: '1990', limit: 5 })).toEqual(
      rules({ genres: ['Rock'], limit: 5 }),
    );
  });
});
