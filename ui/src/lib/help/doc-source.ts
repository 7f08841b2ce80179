// Where the Help tab reads documentation pages from.
// FIXME: the pages compiled into the interface arrive with the in-app documentation; until then
// no source is provided and every page reads as missing.
import type { HelpDocSetId } from './types';

export interface DocSource {
	getDocMarkdownBody(pageId: string, docSetId: HelpDocSetId): string | undefined;
}

let source: DocSource | null = null;

export function provideDocSource(next: DocSource | null): void {
	source = next;
}

export function getDocMarkdownBody(pageId: string, docSetId: HelpDocSetId): string | undefined {
	return source?.getDocMarkdownBody(pageId, docSetId);
}
