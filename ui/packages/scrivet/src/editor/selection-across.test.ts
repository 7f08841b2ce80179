// A selection over rows whose first end lies in an empty code block, replaced by a typed text: the text
// goes on a line of its own inside the fence, with the line marks of the container it sits in.
import { expect, it } from 'vitest';
import { parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPass } from '../inline/second-pass';
import { replaceAcrossCodeEnds } from './selection-across';

const RIGHT = '\t<column width="0.5">\n\tright\n\t</column>\n';

it.each([
	['at the top level', '```\n```\n\ntwo\n', '```\nX\n```\n\no\n'],
	['in a callout', '> [!note] Tip\n> ```\n> ```\n>\n> two\n', '> [!note] Tip\n> ```\n> X\n> ```\n>\n> o\n'],
	['in a column lane', `<columns>\n\t<column width="0.5">\n\t\`\`\`\n\t\`\`\`\n\n\ttwo\n\t</column>\n${RIGHT}</columns>\n`, `<columns>\n\t<column width="0.5">\n\t\`\`\`\n\tX\n\t\`\`\`\n\n\to\n\t</column>\n${RIGHT}</columns>\n`]
])('typing over a selection from an empty code block %s', (_where, source, saved) => {
	const doc = applyInlineSecondPass(parseMarkdownDocument(source));
	const ids: Record<string, string> = {};
	const walk = (bs: typeof doc.blocks) => bs.forEach((b) => ((ids[b.type] ??= b.id), b.children && walk(b.children)));
	walk(doc.blocks);
	const r = replaceAcrossCodeEnds(source, doc, { blockId: ids.codeFence, plain: 0 }, { blockId: ids.paragraph, plain: 2 }, 'X');
	expect(r?.source).toBe(saved);
});
