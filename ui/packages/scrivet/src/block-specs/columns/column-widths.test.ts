// Resizing lanes writes their opener lines alone: what the lanes hold keeps its bytes.
import { describe, expect, it } from 'vitest';
import { readDocument } from '../../reparse/coordinator';
import { resizeColumnsTransaction } from '../../model/commands/column-layout-drop';
import { applyEditorTransaction } from '../../model/transactions/editor-transaction';

const lanes = (left: string, w = ['0.5', '0.5'], indent = '\t') =>
	`<columns>\n${indent}<column width="${w[0]}">\n${left}\n${indent}</column>\n${indent}<column width="${w[1]}">\n${indent}right\n${indent}</column>\n</columns>\n`;

describe('a lane resize', () => {
	it.each([
		['a "*" list, a line with trailing spaces and an indented one', '\t* star\n\tbody  \n\t   indented'],
		['a lazy list line and a quote', '\t- a\n\tlazy\n\n\t> q'],
		['CR LF line ends', '\tone\r\n\ttwo']
	])('keeps %s as written', (_what, left) => {
		const source = lanes(left);
		const doc = readDocument(source);
		const r = resizeColumnsTransaction(source, doc, doc.blocks[0].id, [0.3, 0.7]);
		expect(r.ok && applyEditorTransaction(source, r.transaction).source).toBe(lanes(left, ['0.3', '0.7']));
	});

	it('of lanes whose width is what they have already changes nothing', () => {
		const source = lanes('\tleft');
		const doc = readDocument(source);
		expect(resizeColumnsTransaction(source, doc, doc.blocks[0].id, [0.5, 0.5])).toMatchObject({ ok: false, reason: 'no-change' });
	});
});
