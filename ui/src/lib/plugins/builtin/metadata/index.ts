import type { QuorexPlugin } from '../../types';
import { audioMetadataPlugin } from './audio/audio-plugin';
import { baseMetadataPlugin } from './base/base-plugin';
import { codeMetadataPlugin } from './code/code-plugin';
import { imageMetadataPlugin } from './image/image-plugin';

/** The built-in metadata plug-ins, in registration order. */
export const builtinMetadataPlugins = (): QuorexPlugin[] => [baseMetadataPlugin(), imageMetadataPlugin(), audioMetadataPlugin(), codeMetadataPlugin()];
