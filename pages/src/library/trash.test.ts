import { describe, expect, it } from 'vitest';
import { song } from '../test/fakeNative';
import { trashInOrder } from './trash';

describe('moving songs to the trash', () => {
  it('moves each path once in checking order and keeps the songs that failed', async () => {
    const songs = [
      song({ id: '/p.con|one', path: '/p.con' }),
      song({ id: '/p.con|two', path: '/p.con' }),
      song({ path: '/a' }),
      song({ path: '/b' }),
    ];
    const moved: string[] = [];
    const outcome = await trashInOrder(['/b', '/p.con|two', '/gone', '/a', '/p.con|one'], songs, async (path) => {
      moved.push(path);
      if (path === '/b' || path === '/a') throw new Error(`busy ${path}`);
    });
    expect(moved).toEqual(['/b', '/p.con', '/a']);
    expect([...outcome.removed]).toEqual(['/p.con|two', '/gone', '/p.con|one']);
    expect(outcome.failed).toBe(2);
    expect((outcome.firstError as Error).message).toBe('busy /b');
  });
});
