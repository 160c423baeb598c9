import { memo } from 'react';
import { parseRichText } from '../text/songText';

/** Song text with its inline colour, bold and italic tags, rendered as elements, never as HTML. */
export const RichText = memo(function RichText({ text }: { text: string }) {
  const runs = parseRichText(text);
  if (runs.length === 0) return <>{text}</>;
  if (runs.length === 1 && !runs[0]!.color && !runs[0]!.bold && !runs[0]!.italic) return <>{runs[0]!.text}</>;
  return (
    <>
      {runs.map((run, i) => (
        <span
          key={i}
          style={{
            color: run.color,
            fontWeight: run.bold ? 700 : undefined,
            fontStyle: run.italic ? 'italic' : undefined,
          }}
        >
          {run.text}
        </span>
      ))}
    </>
  );
});
