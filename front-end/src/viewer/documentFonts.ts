// The window's one store of font programs, shared by the canvas and the thumbnails.
import { getFont } from '../services/ipc/commands';
import { FontPrograms } from './fontPrograms';

export const documentFonts = new FontPrograms(getFont);
