// The Help tab's documentation: the manifest of the user and plug-in developer sets, and each
// page's Markdown, loaded only when asked for.
/// <reference path="./virtual.d.ts" />
import data from 'virtual:brenmoor-documentation/manifest';
import { hydrateManifest } from './manifest';
import type { DocManifest } from './types';

export type {
	DocManifest,
	DocManifestPage,
	DocManifestSection,
	DocManifestSetId,
	DocSetManifest,
	LoadedDocPage
} from './types';
export { loadPage } from './pages';

export const manifest: DocManifest = hydrateManifest(data);

/** Asset addresses by page-relative path; the shipped pages use none. */
export const assetUrls: Readonly<Record<string, string>> = Object.freeze({});
