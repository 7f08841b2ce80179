// Draws inline nodes into a surface as plain page elements: marks as elements; links, images, wiki links,
// mentions and icons as inert atoms carrying their display text; HTML tags as faint literal text.
// The richer display of each inline kind replaces the atoms here.
import type { InlineNode } from '../model/types';
import { inlineNodesToPlainText } from '../inline/plain';
import { CARET_SCAFFOLD } from '../editor/plain-offsets';

const MARK_TAGS: Partial<Record<InlineNode['type'], string>> = {
	strong: 'strong',
	emphasis: 'em',
	strikethrough: 's',
	highlight: 'mark'
};

function appendNodes(doc: Document, parent: Node, nodes: InlineNode[]): void {
	for (const n of nodes) {
		if (n.type === 'text') parent.appendChild(doc.createTextNode(n.text));
		else if (n.type === 'code') {
			const el = doc.createElement('code');
			el.textContent = n.text;
			parent.appendChild(el);
		} else if (n.type === 'htmlTag') {
			const el = doc.createElement('span');
			el.className = 'md-html-literal';
			el.textContent = n.text;
			parent.appendChild(el);
		} else if ('children' in n && MARK_TAGS[n.type]) {
			const el = doc.createElement(MARK_TAGS[n.type]!);
			appendNodes(doc, el, n.children);
			parent.appendChild(el);
		} else {
			const el = doc.createElement('span');
			const text = inlineNodesToPlainText([n]);
			el.className = `md-atom md-atom-${n.type}`;
			el.setAttribute('data-md-plain-text', text);
			el.contentEditable = 'false';
			el.textContent = text;
			parent.appendChild(el);
		}
	}
}

/** Replaces the element's content by the nodes, for reading only: no caret scaffold. */
export function renderReadonlyInlines(el: HTMLElement, nodes: InlineNode[]): void {
	el.replaceChildren();
	appendNodes(el.ownerDocument, el, nodes);
}

/** Draws the nodes into the element it is attached to, again whenever they change. */
export function readonlyInlines(nodes: InlineNode[]): (el: HTMLElement) => void {
	return (el) => renderReadonlyInlines(el, nodes);
}

/** Replaces the element's content by the nodes; an empty list leaves the caret scaffold. */
export function renderPlainInlines(el: HTMLElement, nodes: InlineNode[]): void {
	const doc = el.ownerDocument;
	el.replaceChildren();
	appendNodes(doc, el, nodes);
	if (inlineNodesToPlainText(nodes) === '') el.replaceChildren(doc.createTextNode(CARET_SCAFFOLD));
	// A trailing line break needs a character after it to be painted.
	else if (el.textContent?.endsWith('\n')) el.appendChild(doc.createTextNode(CARET_SCAFFOLD));
}
