import { it } from 'vitest';
import { readDocument, serializeMarkdownDocument, serializeMarkdownDocumentPreserving } from './index';
it('smoke', () => {
	const src = '---\ntitle: x\n---\n# Head ##\n\npara *em* [l](http://a "t")  \nnext\nthird\n\n- a\n* [ ] b\n    cont\n  - nested\n1. one\n\n| a | b |\n| --- | :-: |\n| 1 | 2 |\n\n> [!note] Title\n> body\n> - li\n\n+++ Tog\ninside\n+++\n\n<columns>\n\t<column width="2">\n\tleft\n\t</column>\n\t<column>\n\tright\n\t</column>\n</columns>\n\n````js\n```\n````\n\n> q1\n> q2\n>\n> q3\n\n<div onclick="x">hi</div>\n\n::toc\n';
	const d = readDocument(src);
	const show = (bs: any[], ind = '') => { for (const b of bs) { console.log(ind + b.type, b.id, JSON.stringify(b.data).slice(0, 120), b.inlines ? JSON.stringify(b.inlines.map((n: any) => n.type)) : ''); if (b.children) show(b.children, ind + '  '); } };
	show(d.blocks);
	console.log(d.parseWarnings);
	console.log(serializeMarkdownDocumentPreserving(d, new Set()) === src);
	console.log(serializeMarkdownDocument(d));
});
