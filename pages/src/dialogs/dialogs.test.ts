import { describe, expect, it } from 'vitest';
import { dialogsReducer, noDialogs } from './dialogs';

describe('page dialogs', () => {
  it('opens "Add a setlist" without the error of an earlier import, and keeps it while closing', () => {
    const failed = dialogsReducer({ ...noDialogs, addSetlist: true }, { type: 'importError', text: 'Bad file' });
    expect(dialogsReducer(failed, { type: 'addSetlist', open: false }).importError).toBe('Bad file');
    expect(dialogsReducer(failed, { type: 'addSetlist', open: true }).importError).toBeNull();
  });

  it('replaces "Add a setlist" with the dynamic dialog', () => {
    const state = dialogsReducer({ ...noDialogs, addSetlist: true }, { type: 'dynamic', open: true });
    expect([state.addSetlist, state.dynamic]).toEqual([false, true]);
  });
});
