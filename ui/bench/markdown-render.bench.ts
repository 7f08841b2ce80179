// @vitest-environment jsdom
// 1 MiB of Markdown through the renderer's pipeline (Markdown to HTML, code highlighting, front
// matter, sanitising), beside markdown-it turning the same text into HTML without sanitising.
import { bench, describe } from 'vitest';
import MarkdownIt from 'markdown-it';
import { renderMarkdown } from 'brenmoor-ui';

function section(i: number): string {
	return [
		`## Section ${i}`,
		'',
		`Paragraph ${i} with **bold**, _emphasis_, \`inline code\` and a [link](https://example.com/${i}).`,
		'A second line of the same paragraph, long enough to wrap in a narrow preview panel.',
		'',
		'- first item',
		'- second item with `code`',
		'  - nested item',
		'',
		'| Name | Size | Kind |',
		'|:-----|-----:|:----:|',
		`| file-${i}.txt | ${i * 3} KB | text |`,
		'',
		i % 40 === 0 ? '```ts\nexport const answer = 42;\nfunction f(x: number) { return x * 2; }\n```\n' : '> A quoted remark.\n',
		''
	].join('\n');
}

let text = '---\ntitle: Bench\ntags: [a, b]\n---\n\n# Markdown render bench\n\n';
for (let i = 0; text.length < 1024 * 1024; i++) text += section(i);
const md = new MarkdownIt({ linkify: false, breaks: true });

describe(`${(text.length / 1024 / 1024).toFixed(2)} MiB of Markdown`, () => {
	bench('MarkdownRenderer pipeline (renderMarkdown)', async () => {
		await renderMarkdown(text, '/notes/bench.md');
	}, { iterations: 5, warmupIterations: 1 });
	bench('markdown-it render (no sanitising)', () => {
		md.render(text);
	}, { iterations: 5, warmupIterations: 1 });
});
