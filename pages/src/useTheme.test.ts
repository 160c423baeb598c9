import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useTheme } from './useTheme';

/** A colour-scheme preference the test can flip. */
function fakePreference(prefersLight: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return prefersLight;
    },
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  vi.spyOn(window, 'matchMedia').mockReturnValue(query as unknown as MediaQueryList);
  return {
    flip() {
      prefersLight = !prefersLight;
      act(() => listeners.forEach((listener) => listener()));
    },
    listenerCount: () => listeners.size,
  };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('useTheme', () => {
  it('follows the desktop preference only while "system" is chosen', () => {
    const preference = fakePreference(false);
    const { result } = renderHook(() => useTheme());
    expect(result.current[0]).toBe('system');
    expect(document.documentElement.dataset.theme).toBe('dark');

    preference.flip();
    expect(document.documentElement.dataset.theme).toBe('light');

    act(() => result.current[1]('oled'));
    expect(document.documentElement.dataset.theme).toBe('oled');
    expect(preference.listenerCount()).toBe(0);
    preference.flip();
    expect(document.documentElement.dataset.theme).toBe('oled');
  });

  it('starts from the stored choice', () => {
    fakePreference(true);
    window.localStorage.setItem('theme', 'light');
    const { result } = renderHook(() => useTheme());
    expect(result.current[0]).toBe('light');
    expect(document.documentElement.dataset.theme).toBe('light');
  });
});
