import type { InlineNode } from '../model/types';
import { inlineIconToken } from '../inline-specs/icons';
import { displayText } from '../inline-specs/text-display';

export function inlineNodesToPlainText(nodes: InlineNode[]): string {
	let s = '';
	for (const n of nodes) {
		switch (n.type) {
			case 'text':
			case 'code':
			case 'htmlTag':
			case 'charRef': s += n.text; break;
			case 'autolink': s += n.href; break;
			case 'wikiLink': s += n.label; break;
			case 'mention': s += n.kind === 'page' ? `@[${n.name}]` : `@${n.name}`; break;
			case 'icon': s += inlineIconToken(n); break;
			default: if ('children' in n) s += inlineNodesToPlainText(n.children);
		}
	}
	return s;
}

/** The characters the nodes show: an escape or a character reference as its character. */
export function inlineNodesToShownText(nodes: InlineNode[]): string {
	let s = '';
	for (const n of nodes) {
		if (n.type === 'charRef') s += displayText(n.text);
		else if ('children' in n) s += inlineNodesToShownText(n.children);
		else s += inlineNodesToPlainText([n]);
	}
	return s;
}
