export const themeChoices = ['system', 'dark', 'oled', 'light'] as const;

export type ThemeChoice = (typeof themeChoices)[number];
export type Theme = Exclude<ThemeChoice, 'system'>;

/** A stored theme value; anything unknown, or nothing, means "system". */
export function parseThemeChoice(stored: string | null): ThemeChoice {
  return themeChoices.find((choice) => choice === stored) ?? 'system';
}

export function resolveTheme(choice: ThemeChoice, prefersLight: boolean): Theme {
  if (choice !== 'system') return choice;
  return prefersLight ? 'light' : 'dark';
}
