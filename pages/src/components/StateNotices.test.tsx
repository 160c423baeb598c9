import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../App';
import { fakeNative } from '../test/fakeNative';

describe('state file notices', () => {
  it('shows what the native side could not read once, until dismissed', async () => {
    const text = 'setlists.json in /c could not be read (it is not valid JSON), so no setlists are shown.';
    const pending = [text];
    const native = fakeNative({}, { take_state_notices: () => pending.splice(0) });
    render(<App api={native.api} />);

    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(text);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(native.requests.filter((r) => r.cmd === 'take_state_notices')).toHaveLength(1);
  });

  it('shows nothing when every file was read', async () => {
    const native = fakeNative();
    render(<App api={native.api} />);
    await waitFor(() => expect(native.requests.some((r) => r.cmd === 'take_state_notices')).toBe(true));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
