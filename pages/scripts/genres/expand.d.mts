// Types for the table generator, so the pages' tests can run it.

export interface GenreTable {
  /** Table genres in order of first appearance, each with its families of spellings. */
  genres: { genre: string; families: string[][] }[];
  /** One text per fault, naming the base line; empty when the table is sound. */
  errors: string[];
}

export function expandFamily(base: string): string[];
export function buildTable(baseText: string): GenreTable;
export function renderModule(table: GenreTable): string;
