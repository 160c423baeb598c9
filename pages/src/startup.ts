import type { Api } from './api';

export interface InitialState {
  libraryPaths: string[];
  downloadPath: string;
  previewVolume: number;
}

/** The start-up calls, made together; the page stays on its loading text until all answer. */
export async function loadInitialState(api: Api): Promise<InitialState> {
  const [settings] = await Promise.all([api.getSettings()]);
  return {
    libraryPaths: settings.libraryPaths,
    downloadPath: settings.downloadPath ?? '',
    previewVolume: settings.previewVolume ?? 1,
  };
}
