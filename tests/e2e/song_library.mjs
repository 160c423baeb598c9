// Writes a library.json of generated songs into a config folder, so a test can
// start the window on a big library without scanning one.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const words = ['night', 'drive', 'fire', 'storm', 'black', 'river', 'ghost', 'motor', 'heart', 'stone', 'neon', 'wolf'];
const genres = ['Rock', 'Metal', 'Pop', 'Punk', 'Alternative', 'Blues', 'Jazz', 'Electronic'];

export function generatedSongs(count, root = '/music/Songs') {
  const songs = [];
  for (let i = 0; i < count; i++) {
    const artist = `${words[i % words.length]} ${words[(i * 7) % words.length]} ${i % 900}`;
    const path = `${root}/${artist}/Song ${i}`;
    songs.push({
      id: path,
      path,
      hash: (i.toString(16).padStart(8, '0') + '0'.repeat(24)).slice(0, 32),
      hashSha1: (i.toString(16).padStart(8, '0') + '0'.repeat(32)).slice(0, 40),
      name: `${words[(i * 3) % words.length]} ${words[(i * 5) % words.length]} ${i}`,
      artist,
      album: `Album ${i % 3000}`,
      genre: genres[i % genres.length],
      year: String(1960 + (i % 65)),
      charter: i % 4 === 0 ? '<color=#ffaa00>Charter</color>' : `Charter ${i % 40}`,
      songLengthMs: 120000 + (i % 240) * 1000,
      previewStartMs: 0,
      difficulties: { guitar: i % 7, bass: (i % 5) - 1, drums: i % 6, vocals: -1 },
      format: 'Chart',
      packed: false,
      hasAlbumArt: false,
      stems: ['song'],
      sizeBytes: 5_000_000 + i,
      modified: 1_700_000_000 + i,
      source: '',
      icon: '',
    });
  }
  return songs;
}

export function writeLibrary(configDir, count, root = '/music/Songs') {
  mkdirSync(configDir, { recursive: true });
  writeFileSync(join(configDir, 'library.json'), JSON.stringify(generatedSongs(count, root), null, 2));
  writeFileSync(
    join(configDir, 'settings.json'),
    JSON.stringify({ libraryPaths: [root], downloadPath: null, previewVolume: 1 }, null, 2),
  );
}
