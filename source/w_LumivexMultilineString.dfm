object f_LumivexMultilineString: Tf_LumivexMultilineString
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  Caption = 'MultilineString'
  ClientHeight = 171
  ClientWidth = 379
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object m_Output: TMemo
    Left = 0
    Top = 0
    Width = 379
    Height = 171
    Align = alClient
    TabOrder = 0
  end
end
