// Song metadata may carry inline markup (colour, bold, italic). It is untrusted:
// these helpers turn it into plain text or into styled runs, never into HTML.

const anyTag = /<\/?[^>]*>/g;

/** The text without any tags; used wherever song text is compared, searched or shown as a tooltip. */
export function stripTags(text: string): string {
  if (!text.includes('<')) return text;
  return text.replace(anyTag, '');
}

export interface RichRun {
  text: string;
  /** A colour of the song's own, or undefined for the ordinary text colour. */
  color?: string;
  bold: boolean;
  italic: boolean;
}

const markupTag = /<(\/?)(color|b|i)(?:=("?)([^>"]*)\3)?>/gi;
const usableColor = /^(#[0-9a-f]{3,8}|[a-z]{2,20})$/i;

/**
 * Splits marked-up text into runs. An empty list means the text has no visible
 * runs and is shown as it is.
 */
export function parseRichText(text: string): RichRun[] {
  const runs: RichRun[] = [];
  // '' is a colour entry that was not usable: its runs show in the ordinary colour.
  const colors: string[] = [];
  let bold = 0;
  let italic = 0;
  let at = 0;
  const push = (end: number) => {
    if (end <= at) return;
    const color = colors.at(-1);
    runs.push({ text: text.slice(at, end), ...(color ? { color } : {}), bold: bold > 0, italic: italic > 0 });
  };
  for (const match of text.matchAll(markupTag)) {
    push(match.index);
    at = match.index + match[0].length;
    const closing = match[1] === '/';
    const tag = match[2]!.toLowerCase();
    if (tag === 'color') {
      if (closing) colors.pop();
      else {
        const value = (match[4] ?? '').trim();
        colors.push(usableColor.test(value) ? value : '');
      }
    } else if (tag === 'b') {
      bold = closing ? Math.max(0, bold - 1) : bold + 1;
    } else {
      italic = closing ? Math.max(0, italic - 1) : italic + 1;
    }
  }
  push(text.length);
  return runs;
}
