import { describe, expect, it } from 'vitest';
import { parseRichText, stripTags } from './songText';

describe('stripTags', () => {
  it.each([
    ['Plain & simple', 'Plain & simple'],
    ['<color=#f00>Red</color> song', 'Red song'],
    ['a <b>bold</b> <unknown attr="1">tag', 'a bold tag'],
    ['<img src=x onerror=alert(1)>Title', 'Title'],
    ['1 < 2', '1 < 2'],
    ['unclosed <b', 'unclosed <b'],
  ])('%j gives %j', (text, plain) => {
    expect(stripTags(text)).toBe(plain);
  });
});

const run = (text: string, extra: { color?: string; bold?: boolean; italic?: boolean } = {}) => ({
  text,
  bold: false,
  italic: false,
  ...extra,
});

describe('parseRichText', () => {
  it.each([
    { text: 'Plain', runs: [run('Plain')] },
    { text: '<color=#ff8800>Orange</color> tail', runs: [run('Orange', { color: '#ff8800' }), run(' tail')] },
    { text: '<COLOR="Red">x</color>', runs: [run('x', { color: 'Red' })] },
    { text: '<color=" #abc ">x</color>', runs: [run('x', { color: '#abc' })] },
    // An unusable colour shows in the ordinary colour, not in the one below it.
    {
      text: '<color=red>a<color=url(x)>b</color>c</color>',
      runs: [run('a', { color: 'red' }), run('b'), run('c', { color: 'red' })],
    },
    { text: '<color=#12>x</color>', runs: [run('x')] },
    { text: '<color=r>x</color>', runs: [run('x')] },
    {
      text: '<b>bold <i>both</i></b></b> plain',
      runs: [run('bold ', { bold: true }), run('both', { bold: true, italic: true }), run(' plain')],
    },
    // Extra closing tags never push the depth below zero.
    { text: '</i></i><i>it</i>', runs: [run('it', { italic: true })] },
    { text: 'a<br>b <img src=x onerror=y>', runs: [run('a<br>b <img src=x onerror=y>')] },
    { text: '<b></b>', runs: [] },
  ])('$text', ({ text, runs }) => {
    expect(parseRichText(text)).toEqual(runs);
  });
});
