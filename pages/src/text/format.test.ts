import { describe, expect, it } from 'vitest';
import { decadeOf, formatDuration, formatLabel, formatSize } from './format';

describe('formatDuration', () => {
  it.each([
    [undefined, '-'],
    [0, '-'],
    [-5, '-'],
    [215000, '3:35'],
    [59600, '1:00'],
    [3725000, '1:02:05'],
    [3600000, '1:00:00'],
  ])('%j ms gives %s', (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });
});

describe('formatSize', () => {
  it.each([
    [undefined, '-'],
    [0, '-'],
    [500, '500 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [10240, '10 KB'],
    [5 * 1024 ** 3, '5.0 GB'],
    [3 * 1024 ** 5, '3072 TB'],
  ])('%j bytes give %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('formatLabel', () => {
  it.each([
    ['Chart', 'Chart'],
    ['Midi', 'MIDI'],
    ['Sng', 'SNG'],
    ['Con', 'CON'],
    ['None', '-'],
    ['toString', '-'],
  ])('%s gives %s', (format, label) => {
    expect(formatLabel(format)).toBe(label);
  });
});

describe('decadeOf', () => {
  it.each([
    ['1987', '1980s'],
    ['2000', '2000s'],
    ['1995-03-01', '1990s'],
    ['', ''],
    ['unknown', ''],
    ['0', ''],
    ['-1990', ''],
  ])('%j gives %j', (year, decade) => {
    expect(decadeOf(year)).toBe(decade);
  });
});
