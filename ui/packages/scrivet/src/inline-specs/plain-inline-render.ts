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

/** What a link or picture atom's edit button does: it gets the atom's plain range and the button. */
export interface InlineAtomActions {
	editLink?: (start: number, end: number, anchor: HTMLElement) => void;
	editImage?: (start: number, end: number, anchor: HTMLElement) => void;
}

/** The button sits in an island of no text right after the atom, so the caret never lands in it. */
function editButton(doc: Document, label: string, start: number, end: number, run: (start: number, end: number, anchor: HTMLElement) => void): HTMLElement {
	const wrap = doc.createElement('span');
	wrap.className = 'md-atom-edit-wrap';
	wrap.contentEditable = 'false';
	wrap.setAttribute('data-md-plain-text', '');
	const b = doc.createElement('button');
	b.type = 'button';
	b.className = 'md-atom-edit';
	b.setAttribute('aria-label', label);
	b.title = label;
	b.tabIndex = -1;
	// Pressing it leaves the caret where it is.
	b.addEventListener('mousedown', (e) => e.preventDefault());
	b.addEventListener('click', (e) => {
		e.preventDefault();
		e.stopPropagation();
		run(start, end, b);
	});
	wrap.appendChild(b);
	return wrap;
}

function appendNodes(doc: Document, parent: Node, nodes: InlineNode[], actions?: InlineAtomActions, base = 0): void {
	let at = base;
	for (const n of nodes) {
		const len = inlineNodesToPlainText([n]).length;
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
			appendNodes(doc, el, n.children, actions, at);
			parent.appendChild(el);
		} else {
			const el = doc.createElement('span');
			const text = inlineNodesToPlainText([n]);
			el.className = `md-atom md-atom-${n.type}`;
			el.setAttribute('data-md-plain-text', text);
			el.contentEditable = 'false';
			el.textContent = text;
			parent.appendChild(el);
			if ((n.type === 'link' || n.type === 'autolink') && actions?.editLink) parent.appendChild(editButton(doc, 'Edit link', at, at + len, actions.editLink));
			else if (n.type === 'image' && actions?.editImage) parent.appendChild(editButton(doc, 'Edit image', at, at + len, actions.editImage));
		}
		at += len;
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
export function renderPlainInlines(el: HTMLElement, nodes: InlineNode[], actions?: InlineAtomActions): void {
	const doc = el.ownerDocument;
	el.replaceChildren();
	appendNodes(doc, el, nodes, actions);
	if (inlineNodesToPlainText(nodes) === '') el.replaceChildren(doc.createTextNode(CARET_SCAFFOLD));
	// A trailing line break needs a character after it to be painted.
	else if (el.textContent?.endsWith('\n')) el.appendChild(doc.createTextNode(CARET_SCAFFOLD));
}
