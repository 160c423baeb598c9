import { useCallback, useEffect, useState } from 'react';
import { parseThemeChoice, resolveTheme, type Theme, type ThemeChoice } from './theme';

const storageKey = 'theme';
const lightQuery = '(prefers-color-scheme: light)';

export function readStoredTheme(): ThemeChoice {
  try {
    return parseThemeChoice(window.localStorage.getItem(storageKey));
  } catch {
    // Storage may be unavailable; the theme then simply is not remembered.
    return 'system';
  }
}

function storeTheme(choice: ThemeChoice): void {
  try {
    window.localStorage.setItem(storageKey, choice);
  } catch {
    // As above: the choice still applies for this session.
  }
}

function applyTheme(theme: Theme): void {
  document.documentElement.dataset.theme = theme;
}

/** Applies the stored theme; called once before the first render. */
export function applyStoredTheme(): void {
  applyTheme(resolveTheme(readStoredTheme(), window.matchMedia(lightQuery).matches));
}

/** The theme choice, persisted, with "system" following the desktop's preference live. */
export function useTheme(): [ThemeChoice, (choice: ThemeChoice) => void] {
  const [choice, setChoice] = useState(readStoredTheme);

  useEffect(() => {
    const query = window.matchMedia(lightQuery);
    const apply = () => applyTheme(resolveTheme(choice, query.matches));
    apply();
    if (choice !== 'system') return undefined;
    query.addEventListener('change', apply);
    return () => query.removeEventListener('change', apply);
  }, [choice]);

  const choose = useCallback((next: ThemeChoice) => {
    storeTheme(next);
    setChoice(next);
  }, []);

  return [choice, choose];
}
